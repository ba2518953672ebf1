/*
 * Names, lists, prunes and reads the user's own avatar files in a directory the caller gives. Both
 * functions that return image bytes first go through normalizeAvatarFiles, so reading an avatar
 * also deletes the older ones from the disk. No state is kept between calls: the directory is
 * listed anew each time.
 */
#include "context/own_avatar_files.h"

#include "context/file_helpers.h"
#include "system/common_log.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vx {

namespace {

// Used for naming and for finding the files, so a change here would leave existing avatars
// unfound.
const QString kPrefix = QStringLiteral("avatar");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ")
                                  + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll itself does not report a failure, so a partial read is caught here.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ")
                                  + file.errorString());
    return bytes;
}

} // namespace

// Only builds the path and creates nothing; two calls within the same millisecond give the same
// one.
QString getNewAvatarFileName(const QString &directory)
{
    return QDir(directory).filePath(kPrefix + QString::number(Clock::instance().nowMs())
                                    + QStringLiteral(".jpg"));
}

QStringList getAllAvatarFiles(const QString &directory)
{
    const QDir dir(directory);
    // Listing a missing directory would just give no entries and look like a user without an
    // avatar.
    if (!dir.exists() || !dir.isReadable())
        throw FileSystemException(QStringLiteral("Cannot list the directory ") + directory);
    QStringList files;
    const auto entries = dir.entryInfoList({ kPrefix + QLatin1Char('*') },
                                           QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // The name filter ignores case on some systems; the prefix is exact.
        if (!entry.isSymLink() && entry.fileName().startsWith(kPrefix))
            files.append(entry.filePath());
    }
    return files;
}

QStringList normalizeAvatarFiles(const QString &directory)
{
    QStringList files = getAllAvatarFiles(directory);
    // Descending order puts the newest first: "avatar2000.jpg" comes before "avatar1000.jpg". The
    // loop then removes from the end, oldest first, and never touches the first entry.
    std::sort(files.begin(), files.end(), std::greater<>());
    while (files.size() > 1) {
        const QString oldest = files.takeLast();
        // A file that resists deletion is still dropped from the result, so callers see at most
        // one path.
        if (!QFile::remove(oldest))
            logCommon(LogLevel::warning, QStringLiteral("Cannot delete the old avatar ") + oldest);
    }
    return files;
}

QList<CarouselItemEntity> getAllUsedAvatarsData(const QString &directory)
{
    QList<CarouselItemEntity> items;
    for (const QString &path : normalizeAvatarFiles(directory))
        items.append(CarouselItemEntity { path, readAll(path) });
    return items;
}

std::optional<QByteArray> getLastUsedAvatarData(const QString &directory)
{
    const QStringList files = normalizeAvatarFiles(directory);
    if (files.isEmpty())
        return std::nullopt;
    return readAll(files.first());
}

} // namespace vx
