#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The user's own avatar: image files "avatar<ms since the epoch>.jpg" in one directory the caller
// gives (the data directory). Every file there whose name begins with "avatar" is one; since the
// names are equally long, the greatest path is the newest. Failures of the file system throw
// FileSystemException (file_helpers.h).

// One own avatar as the profile's carousel shows it.
struct CarouselItemEntity
{
    QString path;
    QByteArray bytes;

    bool operator==(const CarouselItemEntity &) const = default;
};

// The path of a new own-avatar file in `directory`, named by the clock's current time.
QString getNewAvatarFileName(const QString &directory);

// The own-avatar files among the directory's own entries: regular files only, links and
// sub-directories left out. Throws when the directory cannot be listed.
QStringList getAllAvatarFiles(const QString &directory);

// Deletes every own-avatar file but the newest and gives what is left: the newest alone, or
// nothing. A file that cannot be deleted stays (logged) and goes at the next call.
QStringList normalizeAvatarFiles(const QString &directory);

// normalizeAvatarFiles, then the remaining file with its bytes (at most one entry).
QList<CarouselItemEntity> getAllUsedAvatarsData(const QString &directory);

// normalizeAvatarFiles, then the bytes of the remaining file; none when there is none.
std::optional<QByteArray> getLastUsedAvatarData(const QString &directory);

} // namespace vx
