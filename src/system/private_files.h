#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace vx {

// The program's own files (caches, thumbnails, avatars, stickers) are the owner's alone, as the
// databases are: files 0600 in folders 0700.
inline constexpr QFileDevice::Permissions kPrivateFileMode
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolderMode
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates the folder `path` with its missing parents, each made 0700; folders that exist keep
// their mode. False when it cannot.
bool makePrivatePath(const QString &path);

// Writes `bytes` into `path` whole (a reader never sees half of it), 0600, replacing what was
// there, in 0700 folders made when missing. Empty on success, else what failed.
QString writePrivateFile(const QString &path, const QByteArray &bytes);

} // namespace vx
