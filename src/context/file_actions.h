#pragma once

#include "model/button_entity.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vx {

// What the file actions need of the screen that runs them; the interface layer implements it.
class FileShell
{
public:
    virtual ~FileShell() = default;
    // Asks the system to open the URI with the program it associates with it; false (or an
    // exception) when it cannot.
    virtual QCoro::Task<bool> openUri(QString uri) = 0;
    // A short notice on the screen.
    virtual void toast(QString text) = 0;
    // The system's save dialog; the path the user confirmed, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString proposedName)
        = 0;
};

// The file URI of a local path, fully percent-encoded (a space becomes %20, "#" %23, "?" %3F), so
// that every name opens as itself.
QString platformFileUri(const QString &path);

// Opens the file with the system's program: `filePath` itself when it is an absolute path of an
// existing file or directory, else the file of its last component in `folder`. When that fails,
// shows "noAppForFileType" and opens the folder instead.
QCoro::Task<> shellOpenFile(std::shared_ptr<FileShell> shell, QString folder, QString filePath);

// The media viewer's three file actions: open the file, open its folder, save a copy.
QList<ButtonEntity> getStdFileButtons(const QString &folder, std::shared_ptr<FileShell> shell,
                                      const QString &filePath);

// Asks where to save a copy of the file (title "saveToGalleryButton", the file's name proposed)
// and copies it there, replacing a file at the target; nothing when the user cancels. The copy
// runs off the event loop; a failure is logged and leaves the target as it was.
QCoro::Task<> saveFileDialog(std::shared_ptr<FileShell> shell, QString filePath);

} // namespace vx
