#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vx {

// The cached pictures of groups and contacts: every file is named by the one avatar naming
// helper ("<id>.jpg" in the avatars directory, avatar_files.h), and an id that the file-name
// sanitiser would change is refused (logged), never rewritten.
struct AvatarCacheMixin
{
    // Writes the bytes as the avatar's picture, replacing an older one; nothing without an id or
    // bytes. True when the file was written.
    static QCoro::Task<bool> createAvatarFile(std::optional<QString> avatarId,
                                              std::optional<QByteArray> bytes);
    // Deletes the avatar's picture when there is one.
    static void deleteAvatarFile(const std::optional<QString> &avatarId);
    static bool hasAvatarFile(const QString &avatarId);
    // Streams the avatar into its picture file (a temporary file beside it renamed into place
    // when whole) and gives the bytes read back from it; none when the download fails, which
    // leaves no picture behind. A refused id is streamed through a temporary file only.
    static QCoro::Task<std::optional<QByteArray>> downloadAvatar(QString avatarId);
    // Queues the download of a picture that is not cached yet in the download manager (one task
    // per avatar id); a cached or refused id queues nothing.
    static void queueDownload(const QString &avatarId);
    // The picture's path; none for an absent or refused id.
    static std::optional<QString> avatarFile(const std::optional<QString> &avatarId);
};

} // namespace vx
