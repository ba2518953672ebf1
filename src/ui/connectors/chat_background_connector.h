#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vx {

class AppStore;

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
public:
    ChatBackgroundConnector(AppStore *store, QString directory, QObject *parent = nullptr);

    bool hasBackground() const;
    int revision() const { return _revision; }
    QString path() const;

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
    int _revision = 0;
};

} // namespace vx
