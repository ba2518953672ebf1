#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

class AppStore;
class ProfileImagePicker;

// The settings row of the background picture every chat shows: set it from a picked image,
// replace it, or delete it after a confirmation.
class ChatBackgroundConnector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings list")
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    // Changes with every new picture, so that views load it again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString path READ path CONSTANT)
    // A picture can be chosen: the program has a file chooser and the photo editor.
    Q_PROPERTY(bool canPick READ canPick CONSTANT)
public:
    // `picker`: the file chooser and photo editor (none: no picture can be chosen);
    // `windowRatio`: the main window's width over its height, the editor's crop ratio.
    ChatBackgroundConnector(AppStore *store, QString directory,
                            std::shared_ptr<ProfileImagePicker> picker = nullptr,
                            std::function<double()> windowRatio = {}, QObject *parent = nullptr);

    bool hasBackground() const;
    int revision() const { return _revision; }
    QString path() const;
    bool canPick() const { return _picker != nullptr; }

    // Chooses a picture and cuts it to the window's ratio in the photo editor; the edited
    // picture becomes the background. A cancelled choice or edit leaves the old one.
    Q_INVOKABLE void pick();
    // The picked image file; false (with a toast) when it is no image or cannot be stored.
    Q_INVOKABLE bool setFromFile(const QUrl &file);
    // The edited image's bytes, as the image editor hands them over.
    Q_INVOKABLE bool store(const QByteArray &bytes);
    // Asks "Delete background?" and deletes the picture on confirm; nothing without a picture.
    Q_INVOKABLE bool askDelete();
    Q_INVOKABLE bool deleteBackground();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppStore> _store;
    QString _directory;
    std::shared_ptr<ProfileImagePicker> _picker;
    std::function<double()> _windowRatio;
    int _revision = 0;
};

} // namespace vx
