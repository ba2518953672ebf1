#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vx {

class AppContextHolder;

// Avatars in the cache: the picture "<id>.jpg" in the avatars directory and its small thumbnail
// "<id>-<bytes>" in "images/thumb". The id comes from the network, so a file name the sanitiser
// would change is refused (none, logged) and nothing is read or written for it.

inline constexpr int kAvatarThumbWidth = 50;

// The one name of an avatar's cached picture: "<id>.jpg" in the avatars directory. None when the
// sanitiser would change the id (refused and logged, never rewritten).
std::optional<QString> avatarFilePath(const AppContextHolder &context, const QString &avatarId);

// The thumbnail path of the avatar `name` whose picture has `size` bytes.
std::optional<QString> getAvatarThumbName(const AppContextHolder &context, const QString &name,
                                          qint64 size);

// The thumbnail of the avatar `name`: an existing one as it is unless `force`; otherwise written
// (with its directories) as the picture shrunk to 50 pixels wide in JPEG, or the bytes unchanged
// when they are no wider or not an image. The image work runs off the event loop.
QCoro::Task<std::optional<QString>> getAvatarThumb(const AppContextHolder &context, QString name,
                                                   QByteArray bytes, bool force = false);

// Writes the avatar's bytes as "<name>.jpg" in the avatars directory, replacing an older file of
// the same avatar, and gives its path; none when the name is refused or the file cannot be written.
std::optional<QString> avatarAsImage(const AppContextHolder &context, const QString &name,
                                     const QByteArray &bytes);

} // namespace vx
