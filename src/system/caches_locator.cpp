/*
 * Builds the per-user paths from environment variables, each step resting on the one before: the
 * system's name picks the base directory, the program's own directory is made in it, and on Linux
 * the cache path lies within that. Asking for the cache path there therefore creates the data
 * directory as well. A base that is not an existing directory ends in a LocatorException.
 */
#include "system/caches_locator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

QString CachesLocator::operatingSystem()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("unknown");
#endif
}

QString CachesLocator::getAppDataPath()
{
    const QString os = operatingSystem();
    QString path;
    if (os == QLatin1String("windows")) {
        path = qEnvironmentVariable("UserProfile") + QStringLiteral("/AppData/Roaming");
    } else if (os == QLatin1String("linux")) {
        path = qEnvironmentVariable("HOME");
    } else if (os == QLatin1String("macos")) {
        path = qEnvironmentVariable("HOME") + QStringLiteral("/Library/Application Support");
    } else {
        throw LocatorException(QStringLiteral("Platform-specific cache path for platform \"") + os
                               + QStringLiteral("\" was not found"));
    }
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        throw LocatorException(QStringLiteral("The user application path for this platform (\"")
                               + path + QStringLiteral("\") does not exist on this system"));
    }
    // Drops a trailing slash too: "/home/ann/" becomes "/home/ann", so "/Vantrelux" can be
    // appended without doubling it.
    return QDir::cleanPath(path);
}

QString CachesLocator::findOrCreateAppData()
{
    const QString path = getAppDataPath() + QStringLiteral("/Vantrelux");
    QDir dir(path);
    // A failed mkdir is forgiven when the directory exists by then, as when another process made
    // it in between.
    if (!dir.exists()) {
        // The data directory holds the account's private key: owner only.
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && !dir.exists()) {
            throw LocatorException(QStringLiteral("Cannot create the directory ") + path);
        }
    }
    return path;
}

QString CachesLocator::getCacheDirectory()
{
    if (operatingSystem() == QLatin1String("linux"))
        return findOrCreateAppData() + QStringLiteral("/cache");
    return QDir::tempPath() + QStringLiteral("/Vantrelux");
}

} // namespace vx
