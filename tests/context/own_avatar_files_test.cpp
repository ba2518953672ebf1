/*
 * Checks how the user's own avatars are kept as files named "avatar", a time in milliseconds and
 * ".jpg" in one directory. The time in the name decides which is newest, and reading the avatars
 * also tidies up, so older ones are deleted on the way. The tests fill temporary directories, call
 * the functions and then look at both the result and what is left on disk.
 */
#include "context/file_helpers.h"
#include "context/own_avatar_files.h"
#include "fake_clock.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::writeFile;

// Temporary directories have a different path on every run, so the bare names are compared.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QFileInfo(path).fileName();
    return result;
}

TEST(OwnAvatarFiles, NewNameIsTheClocksTime)
{
    test::FakeClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    EXPECT_EQ(getNewAvatarFileName(QStringLiteral("/data")),
              QStringLiteral("/data/avatar1700000000000.jpg"));
    // 1700000000000 plus 1500 ms gives the 1700000001500 below. The directory has a trailing slash
    // this time, which must not be doubled.
    clock.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(getNewAvatarFileName(QStringLiteral("/data/")),
              QStringLiteral("/data/avatar1700000001500.jpg"));
}

TEST(OwnAvatarFiles, NormalizeKeepsTheNewestOwnAvatarOnly)
{
    struct Case
    {
        const char *name;
        QStringList files;
        QStringList remaining;
        QStringList left; // every entry of the directory afterwards
    };
    // Newest goes by the number in the name, not by when the file was written: the last avatar
    // written in the third case has the lowest number and is deleted. The prefix is matched with
    // its case, so "Avatar1800000000000.jpg" neither wins with its higher number nor gets removed.
    const Case cases[] = {
        { "none", { "photo.jpg" }, {}, { "photo.jpg" } },
        { "one",
          { "avatar1700000000000.jpg" },
          { "avatar1700000000000.jpg" },
          { "avatar1700000000000.jpg" } },
        { "the newest of three, others untouched",
          { "avatar1700000000000.jpg", "avatar1700000001000.jpg", "avatar1699999999999.jpg",
            "photo.jpg", "my_avatar.jpg", "Avatar1800000000000.jpg" },
          { "avatar1700000001000.jpg" },
          { "Avatar1800000000000.jpg", "avatar1700000001000.jpg", "my_avatar.jpg", "photo.jpg" } },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        for (const QString &file : c.files)
            writeFile(dir.filePath(file), file.toUtf8());
        EXPECT_EQ(names(normalizeAvatarFiles(dir.path())), c.remaining) << c.name;
        // Sorting by name puts capitals first, hence "Avatar..." before "avatar..." in the
        // expected lists.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), c.left) << c.name;
    }
}

TEST(OwnAvatarFiles, DirectoriesAndLinksAreNoAvatars)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.jpg"));
    writeFile(outside, "outside");
    writeFile(dir.filePath(QStringLiteral("avatar1700000000000.jpg")), "mine");
    // The directory and the link carry higher numbers than the real file, so either would be
    // picked as newest if it counted as an avatar.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("avatar1900000000000.jpg")));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("avatar1800000000000.jpg"))));

    EXPECT_EQ(names(getAllAvatarFiles(dir.path())),
              QStringList { QStringLiteral("avatar1700000000000.jpg") });
    EXPECT_EQ(getLastUsedAvatarData(dir.path()), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(outside).isFile()) << "a link is neither followed nor deleted";
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("avatar1800000000000.jpg"))).isSymLink());
}

TEST(OwnAvatarFiles, UsedAvatarData)
{
    QTemporaryDir dir;
    // An existing directory without avatars is no error: there is simply no value.
    EXPECT_EQ(getLastUsedAvatarData(dir.path()), std::nullopt);
    EXPECT_TRUE(getAllUsedAvatarsData(dir.path()).isEmpty());

    writeFile(dir.filePath(QStringLiteral("avatar1700000000000.jpg")), "older");
    writeFile(dir.filePath(QStringLiteral("avatar1700000002000.jpg")), "newer");
    const QString newest = dir.filePath(QStringLiteral("avatar1700000002000.jpg"));
    // Two files were written but one item comes back, because the older one is dropped before the
    // data is read.
    EXPECT_EQ(getAllUsedAvatarsData(dir.path()),
              (QList<CarouselItemEntity> { { newest, QByteArray("newer") } }));
    EXPECT_EQ(getLastUsedAvatarData(dir.path()), QByteArray("newer"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("avatar1700000000000.jpg"))));
}

TEST(OwnAvatarFiles, MissingDirectoryIsAnError)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none"));
    // A missing directory throws, unlike an empty one, so a wrong path is not mistaken for a user
    // without avatars.
    EXPECT_THROW(getAllAvatarFiles(missing), FileSystemException);
    EXPECT_THROW(getLastUsedAvatarData(missing), FileSystemException);
}

} // namespace
} // namespace vx
