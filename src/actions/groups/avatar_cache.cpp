/*
 * Maps avatar ids to cache files and fills, checks and deletes those files. Everything goes
 * through avatarFile(), which may give no path, and each caller handles that case itself. Pictures
 * come from UserHttpAPI, either awaited directly or queued in DownloadManager.
 */
#include "actions/groups/avatar_cache.h"

#include "app_context/app_context_holder.h"
#include "context/avatar_files.h"
#include "context/download_manager.h"
#include "http/base/api_call.h"
#include "http/user_http_api.h"
#include "modules/service_registry.h"

#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

// Streamed into the avatar's cache file, which is whole or absent.
QCoro::Task<bool> downloadAvatarFile(QString avatarId)
{
    const std::optional<QString> path = AvatarCacheMixin::avatarFile(avatarId);
    if (!path)
        co_return false;
    co_return co_await UserHttpAPI::saveAvatar(avatarId, *path);
}

} // namespace

// None for an absent id and for one that avatarFilePath() refuses, so callers must test the result
// before touching the disk.
std::optional<QString> AvatarCacheMixin::avatarFile(const std::optional<QString> &avatarId)
{
    if (!avatarId)
        return std::nullopt;
    return avatarFilePath(*appContext(), *avatarId);
}

QCoro::Task<bool> AvatarCacheMixin::createAvatarFile(std::optional<QString> avatarId,
                                                     std::optional<QByteArray> bytes)
{
    if (!avatarId || !bytes)
        co_return false;
    // True only when avatarAsImage() gave a result for these bytes.
    co_return avatarAsImage(*appContext(), *avatarId, *bytes).has_value();
}

QCoro::Task<std::optional<QByteArray>> AvatarCacheMixin::downloadAvatar(QString avatarId)
{
    const std::optional<QString> path = avatarFile(avatarId);
    // A refused id names no file: its picture is had without one.
    if (!path)
        co_return co_await UserHttpAPI::getAvatar(avatarId);
    co_return co_await UserHttpAPI::fetchAvatar(avatarId, *path);
}

void AvatarCacheMixin::deleteAvatarFile(const std::optional<QString> &avatarId)
{
    // Removing a file that does not exist just fails quietly, so this may be called for an avatar
    // that was not cached.
    if (const std::optional<QString> path = avatarFile(avatarId))
        QFile::remove(*path);
}

bool AvatarCacheMixin::hasAvatarFile(const QString &avatarId)
{
    const std::optional<QString> path = avatarFile(avatarId);
    // A directory at that path does not count as a cached avatar.
    return path && QFileInfo(*path).isFile();
}

} // namespace vx

namespace vx {

void AvatarCacheMixin::queueDownload(const QString &avatarId)
{
    // An id without a path has nowhere to be saved, and a cached one needs no second download.
    if (!avatarFile(avatarId) || hasAvatarFile(avatarId))
        return;
    // The task may run after this method has returned, so the lambda keeps its own copy of the id,
    // and downloadAvatarFile() takes it by value for the same reason.
    ServiceRegistry::instance().get<DownloadManager>()->createCustomTask(
        avatarId, [avatarId] { return downloadAvatarFile(avatarId); });
}

} // namespace vx
