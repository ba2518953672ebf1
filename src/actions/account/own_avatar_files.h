#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The history of the own avatars: the files of a folder whose names begin with "avatar"; the
// newest (the path that sorts last) is the own avatar shown at start.
namespace own_avatar_files {

// The entries of the folder (links not followed) whose names begin with "avatar".
QStringList all(const QString &folder);
// Keeps the three whose paths sort last and deletes the others; the kept ones, newest first.
QStringList normalize(const QString &folder);
// "avatar" + the current epoch milliseconds + ".jpg" in the folder.
QString newFileName(const QString &folder);
// Deletes every history file whose bytes equal `bytes`.
void removeEqual(const QString &folder, const QByteArray &bytes);
// Writes the bytes to the file; false when it cannot.
bool write(const QString &path, const QByteArray &bytes);

} // namespace own_avatar_files

} // namespace vx
