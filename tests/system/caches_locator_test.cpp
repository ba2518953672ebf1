/*
 * Checks where the program keeps its data and which directories it creates, using a temporary home
 * in each test. The data directory is derived from the home directory, and the cache, image, audio
 * and video directories are then computed and created as a separate step.
 */
#include "system/app_directories_paths.h"
#include "system/caches_locator.h"
#include "test_util.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vx {

TEST(CachesLocator, DataDirectoryIsCreatedOwnerOnlyUnderHome)
{
    test::TempHome home;
    const QString expected = home.path() + QStringLiteral("/Vantrelux");
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(CachesLocator::findOrCreateAppData(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // The owner's bits are masked out, so only access for group and others is judged.
    EXPECT_EQ(QFileInfo(expected).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              0);
    EXPECT_EQ(CachesLocator::findOrCreateAppData(), expected) << "second call finds it";
    EXPECT_EQ(CachesLocator::getCacheDirectory(), expected + QStringLiteral("/cache"));
}

TEST(CachesLocator, MissingHomeFails)
{
    test::TempHome home;
    // The home directory is looked up during the call, so changing the variable here is enough to
    // make it fail.
    qputenv("HOME", "/no/such/home");
    try {
        CachesLocator::getAppDataPath();
        // Reached only when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        FAIL() << "expected LocatorException";
    } catch (const LocatorException &e) {
        EXPECT_EQ(e.toString(),
                  QStringLiteral("LocatorException: The user application path for this "
                                 "platform (\"/no/such/home\") does not exist on this system"));
    }
}

TEST(AppDirectoriesPaths, ComputesAndCreatesTheCacheLayout)
{
    test::TempHome home;
    const auto paths = AppDirectoriesPaths::compute(QStringLiteral("Vantrelux"));
    EXPECT_EQ(paths.databasePath, home.path() + QStringLiteral("/Vantrelux"));
    EXPECT_EQ(paths.avatarsPath, paths.cachePath + QStringLiteral("/images/avatars"));
    EXPECT_TRUE(paths.downloadsPath.endsWith(QStringLiteral("/Vantrelux")));
    paths.createDirectories();
    for (const char *sub : { "images", "images/avatars", "images/thumb", "audio", "stickers",
                             "video", "video/thumb" })
        EXPECT_TRUE(QFileInfo(paths.cachePath + QLatin1Char('/') + QLatin1String(sub)).isDir())
            << sub;
    EXPECT_TRUE(QFileInfo(paths.downloadsPath).isDir());
}

} // namespace vx
