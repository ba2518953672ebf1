#include "context/avatar_files.h"

#include "app_context/app_context_holder.h"
#include "context/media_helpers.h"
#include "system/common_log.h"
#include "system/private_files.h"
#include "utils/network_file_name.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

namespace {

// Writes the file whole or not at all: a reader never sees half a picture.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    return writePrivateFile(path, bytes).isEmpty();
}

bool writeThumbNow(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, resizeImageBytesNow(bytes, kAvatarThumbWidth));
}

QCoro::Task<std::optional<QString>> thumbAt(std::optional<QString> path, QByteArray bytes,
                                            bool force)
{
    if (!path)
        co_return std::nullopt;
    if (!force && QFileInfo(*path).isFile())
        co_return path;
    const bool written = co_await QtConcurrent::run(&writeThumbNow, *path, bytes);
    if (!written) {
        logCommon(LogLevel::error, QStringLiteral("Cannot write the avatar thumbnail ") + *path);
        co_return std::nullopt;
    }
    co_return path;
}

} // namespace

std::optional<QString> getAvatarThumbName(const AppContextHolder &context, const QString &name,
                                          qint64 size)
{
    // A name the sanitiser keeps stays unchanged with "-<size>" or ".jpg" behind it.
    if (!acceptedFileName(name))
        return std::nullopt;
    return QDir(context.systemPaths().cachePath)
        .filePath(QStringLiteral("images/thumb/") + name + QLatin1Char('-')
                  + QString::number(size));
}

QCoro::Task<std::optional<QString>> getAvatarThumb(const AppContextHolder &context, QString name,
                                                   QByteArray bytes, bool force)
{
    // The path is taken now: the coroutine below holds no reference to the context.
    std::optional<QString> path = getAvatarThumbName(context, name, bytes.size());
    return thumbAt(std::move(path), std::move(bytes), force);
}

std::optional<QString> avatarFilePath(const AppContextHolder &context, const QString &avatarId)
{
    // A name the sanitiser keeps stays unchanged with ".jpg" behind it.
    if (!acceptedFileName(avatarId))
        return std::nullopt;
    return QDir(context.systemPaths().avatarsPath).filePath(avatarId + QStringLiteral(".jpg"));
}

std::optional<QString> avatarAsImage(const AppContextHolder &context, const QString &name,
                                     const QByteArray &bytes)
{
    const std::optional<QString> file = avatarFilePath(context, name);
    if (!file)
        return std::nullopt;
    const QString path = *file;
    if (!writeFile(path, bytes)) {
        logCommon(LogLevel::error, QStringLiteral("Cannot write the avatar ") + path);
        return std::nullopt;
    }
    return path;
}

} // namespace vx
