/*
 * Opens files and folders through the FileShell and saves copies of them. getStdFileButtons builds
 * three buttons whose handlers start shellOpenFile or saveFileDialog and do not wait for the
 * result. Both coroutines therefore deal with the expected failures themselves, with a toast or a
 * log entry.
 */
#include "context/file_actions.h"

#include "context/file_helpers.h"

#include "l10n/s.h"
#include "system/common_log.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace vx {

namespace {

// The last component of a path, trailing separators ignored ("a/b/" gives "b").
QString lastComponent(QString path)
{
    // QFileInfo gives an empty name for a path ending in a separator, so these are cut first. The
    // size check leaves a lone "/" as it is.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return QFileInfo(path).fileName();
}

QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Folds an exception from the shell into false, so the caller has one failure case. The shell is
// only a reference here; the caller's shared pointer has to keep it alive during the wait.
QCoro::Task<bool> tryOpen(FileShell &shell, QString path)
{
    try {
        co_return co_await shell.openUri(platformFileUri(path));
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace

QString platformFileUri(const QString &path)
{
    // "#" and "?" in a name are part of the path, never a fragment or a query.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QCoro::Task<> shellOpenFile(std::shared_ptr<FileShell> shell, QString folder, QString filePath)
{
    // An existing directory is opened itself too, so "Open file folder" finds a folder at any
    // depth.
    const QFileInfo info(filePath);
    // With the folder "/d", a path "/old/x.png" that no longer exists becomes "/d/x.png".
    const QString path
        = info.isAbsolute() && info.exists() ? filePath : joined(folder, lastComponent(filePath));
    const bool opened = co_await tryOpen(*shell, path);
    if (opened)
        co_return;
    shell->toast(S::noAppForFileType());
    // The result is dropped: if the folder cannot be opened either, no second notice appears.
    co_await tryOpen(*shell, folder);
}

QList<ButtonEntity> getStdFileButtons(const QString &folder, std::shared_ptr<FileShell> shell,
                                      const QString &filePath)
{
    // For "/media/a.png" this is "/media", which shellOpenFile opens as an existing directory.
    const QString directory = QFileInfo(filePath).path();
    return {
        ButtonEntity { .asset = QStringLiteral("assets/icons/image_24.svg"),
                       .title = S::showInGallery(),
                       .tapHandler =
                           [shell, folder, filePath] {
                               // The task runs on after its handle is dropped. Its parameters are
                               // values, so it does not depend on the button or the handler
                               // staying alive.
                               shellOpenFile(shell, folder, filePath);
                           } },
        ButtonEntity { .asset = QStringLiteral("assets/icons/open_24.svg"),
                       .title = S::locateFile(),
                       .tapHandler =
                           [shell, folder, directory] {
                               shellOpenFile(shell, folder, directory);
                           } },
        ButtonEntity { .asset = QStringLiteral("assets/icons/download_24.svg"),
                       .title = S::saveAs(),
                       .tapHandler =
                           [shell, filePath] {
                               saveFileDialog(shell, filePath);
                           } },
    };
}

QCoro::Task<> saveFileDialog(std::shared_ptr<FileShell> shell, QString filePath)
{
    const std::optional<QString> target
        = co_await shell->chooseSavePath(S::saveToGalleryButton(), lastComponent(filePath));
    if (!target || target->isEmpty())
        co_return;
    // Caught here because the button's handler drops the task, so nobody else would see the
    // exception.
    try {
        co_await copy(filePath, *target);
    } catch (const FileSystemException &e) {
        logCommon(LogLevel::error, QStringLiteral("Save as failed: ") + e.message());
    }
}

} // namespace vx
