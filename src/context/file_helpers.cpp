/*
 * Creates directories and copies or moves files, turning failures into FileSystemException. Both
 * copy and move first make the target's directory through makeDirectory. The copying itself is
 * done by copyNow on a worker thread, which hands its error back as text for copy to throw.
 */
#include "context/file_helpers.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

namespace {

QString directoryOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString makeDirectory(const QString &path)
{
    const QString directory = directoryOf(path);
    // mkpath also succeeds when the directory already exists, so repeated calls do no harm.
    if (!QDir().mkpath(directory))
        throw FileSystemException(QStringLiteral("Cannot create the directory ") + directory);
    return directory;
}

// Streams the file into a temporary file beside the target, which replaces the target only when
// the whole copy succeeded. An empty text on success, else the error.
QString copyNow(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QByteArray chunk;
    // Reads up to 65536 bytes at a time. An empty chunk means either the end of the file or a read
    // error, which the check after the loop tells apart.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        // Returning before commit makes QSaveFile discard its temporary file, so the target keeps
        // its old content.
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace

QCoro::Task<QString> prepareDirectory(QString path)
{
    co_return makeDirectory(path);
}

QCoro::Task<QString> copy(QString file, QString target)
{
    makeDirectory(target);
    // isFile is false for a directory too, so only single files are copied.
    if (!QFileInfo(file).isFile())
        throw FileSystemException(QStringLiteral("No file to copy at ") + file);
    const QString error = co_await QtConcurrent::run(&copyNow, file, target);
    if (!error.isEmpty())
        throw FileSystemException(QStringLiteral("Cannot copy ") + file + QStringLiteral(" to ")
                                  + target + QStringLiteral(": ") + error);
    co_return target;
}

QCoro::Task<QString> move(QString file, QString target)
{
    makeDirectory(target);
    QFile source(file);
    if (!source.exists())
        throw FileSystemException(QStringLiteral("No file to move at ") + file);
    // QFile::rename refuses an existing target, unlike rename(2).
    if (!source.rename(target))
        throw FileSystemException(QStringLiteral("Cannot move ") + file + QStringLiteral(" to ")
                                  + target + QStringLiteral(": ") + source.errorString());
    co_return target;
}

} // namespace vx
