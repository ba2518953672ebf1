/*
 * Works out where the program keeps its files, then makes the folders. Computing already touches
 * the disk: finding the data directory creates it when missing, while the cache and downloads
 * folders wait for createDirectories on the finished record. The avatars folder is spelled out in
 * both methods, so a change to one needs the other.
 */
#include "system/app_directories_paths.h"

#include "system/caches_locator.h"
#include "system/private_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vx {

AppDirectoriesPaths AppDirectoriesPaths::compute(const QString &downloadsTitle)
{
    AppDirectoriesPaths paths;
    // An empty result means the system names no such place, so Downloads in the home directory
    // stands in.
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
#ifdef Q_OS_MACOS
    paths.downloadsPath = downloads;
#else
    paths.downloadsPath = downloads + QLatin1Char('/') + downloadsTitle;
#endif
    paths.databasePath = CachesLocator::findOrCreateAppData();
    paths.cachePath = CachesLocator::getCacheDirectory();
    paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
    return paths;
}

void AppDirectoriesPaths::createDirectories() const
{
    static const char *const subdirs[] = { "",      "images",   "images/avatars", "images/thumb",
                                           "audio", "stickers", "video",          "video/thumb" };
    // The owner's alone, folders made by older versions too.
    for (const char *sub : subdirs) {
        // The empty first entry yields the cache directory itself.
        const QString folder = cachePath + QLatin1Char('/') + QString::fromLatin1(sub);
        makePrivatePath(folder);
        QFile::setPermissions(folder, kPrivateFolderMode);
    }
#ifndef Q_OS_MACOS
    QDir().mkpath(downloadsPath);
#endif
}

} // namespace vx
