#pragma once

#include "ui/dialogs/dialog_states.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// "Save as...": a copy of a message's file in the downloads directory under a name the user
// typed. The name is one file name (no separators, no control characters, not "." or ".."); an
// existing file is never replaced (the copy takes "name (n).ext"); a picture keeps the format it
// is in, so its extension follows its content rather than the typed name.

// Longest name the dialog's field takes.
inline constexpr int kSaveAsMaxLength = 100;

// Whether the typed name can be saved under: not blank, at most kSaveAsMaxLength characters,
// and one file name.
bool isValidSaveAsName(const QString &typed);

// The file name the copy of `sourcePath` gets: the trimmed typed name, its extension made that
// of the picture's real format when the source is a picture, else the source's extension added
// when the typed name has none. None when the typed name is not valid.
std::optional<QString> saveAsFileName(const QString &typed, const QString &sourcePath);

// Copies `sourcePath` into `directory` under saveAsFileName, de-duplicated against the files
// there; the copy runs off the event loop. Gives the path written, or none when the name is not
// valid or the copy failed.
QCoro::Task<std::optional<QString>> saveFileAs(QString sourcePath, QString directory,
                                               QString typed);

// The state of the dialog: the name being typed, whether it is valid, and the save, during
// which the dialog's controls are off. A copy made tells "Saved to downloads" in a toast; the
// dialog then closes, as it does when there was nothing to copy.
class SaveFilesAsState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its dialog")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool isNameValid READ isNameValid NOTIFY changed)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(QString sourcePath MEMBER _sourcePath NOTIFY changed)
    Q_PROPERTY(QString directory MEMBER _directory NOTIFY changed)
public:
    explicit SaveFilesAsState(QObject *parent = nullptr);
    SaveFilesAsState(QString sourcePath, QString name, QString directory,
                     QObject *parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString &name);
    bool isNameValid() const { return _valid; }
    int maxLength() const { return kSaveAsMaxLength; }

    // Saves the copy; `saved` names the path written, `failed` tells that nothing was.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void changed();
    void saved(const QString &path);
    void failed();

private:
    QCoro::Task<> run();

    QString _name;
    bool _valid = false;
    QString _sourcePath;
    QString _directory;
};

// Opens the "Save as..." dialog for a copy of `sourcePath` in `directory`, proposing `name`.
void showSaveAsDialog(const QString &sourcePath, const QString &name, const QString &directory);

} // namespace vx
