/*
 * Checks on the real file system that folders and files meant for the owner alone get modes 0700
 * and 0600. Each test first holds an OpenUmask, under which ordinary creation would leave things
 * readable by others, so the strict modes can only come from the code under test. Modes are read
 * back with modeOf(). Besides new paths, the tests cover files and folders that were too open
 * before, and targets that cannot be created.
 */
#include "system/app_directories_paths.h"
#include "system/private_files.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vx {
namespace {

// The mode bits of a path, as ls shows them in octal.
int modeOf(const QString &path)
{
    // The word struct is needed because a function named stat exists as well.
    struct stat info
    {
    };
    // No mode is negative, so -1 makes each comparison fail for a path that is missing.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps the nine permission bits and drops the file type. A failed comparison prints them in
    // decimal: 0700 appears as 448.
    return int(info.st_mode & 0777);
}

// A umask that gives others read access, as desktops usually have.
class OpenUmask
{
public:
    // The umask belongs to the whole process, so the old value is kept and put back by the
    // destructor. With 022, a folder asked for with 0777 gets 0755.
    OpenUmask()
        : _previous(::umask(022))
    {
    }
    ~OpenUmask() { ::umask(_previous); }

private:
    mode_t _previous;
};

TEST(PrivateFiles, FoldersAreMadeOwnerOnly)
{
    const OpenUmask umask;
    QTemporaryDir dir;
    // Gives the existing folder a mode other than 0700; otherwise the later check could not tell
    // "left alone" from "made private".
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther);
    const int before = modeOf(dir.path());
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(makePrivatePath(deep));
    for (const char *folder : { "a", "a/b", "a/b/c" })
        EXPECT_EQ(modeOf(dir.filePath(QString::fromLatin1(folder))), 0700) << folder;
    EXPECT_EQ(modeOf(dir.path()), before) << "a folder that was there keeps its mode";
    EXPECT_TRUE(makePrivatePath(deep)) << "made already";

    // Under a file no folder can be made.
    const QString file = dir.filePath(QStringLiteral("file"));
    // The temporary QFile creates the file and closes it at the end of the statement.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    EXPECT_FALSE(makePrivatePath(file + QStringLiteral("/x")));
}

TEST(PrivateFiles, FilesAreWrittenWholeAndOwnerOnly)
{
    const OpenUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache/images/p.png"));
    // An empty string means success; otherwise the result is the error text. The missing folders
    // cache and images are made on the way.
    EXPECT_EQ(writePrivateFile(path, "first"), QString());
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("cache/images"))), 0700);

    // One that others could read is replaced by one they cannot.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ReadGroup);
    EXPECT_EQ(writePrivateFile(path, "second"), QString());
    EXPECT_EQ(modeOf(path), 0600);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    // Hidden entries are listed too, so a temporary file left over from writing would be noticed.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("p.png") });

    // A failure says what failed and writes nothing.
    const QString blocked = dir.filePath(QStringLiteral("cache/images/p.png/x"));
    EXPECT_FALSE(writePrivateFile(blocked, "x").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST(PrivateFiles, TheCacheLayoutIsOwnerOnlyEvenWhereOlderFoldersWereOpen)
{
    const OpenUmask umask;
    // Has to exist before compute(), so that the paths lead into a throwaway home.
    test::TempHome home;
    const auto paths = AppDirectoriesPaths::compute(QStringLiteral("Vantrelux"));
    // As an older version left it.
    ASSERT_TRUE(QDir().mkpath(paths.cachePath + QStringLiteral("/images/thumb")));
    // Confirms the starting point: if the folder were private already, the check below would prove
    // nothing about tightening it.
    ASSERT_EQ(modeOf(paths.cachePath + QStringLiteral("/images/thumb")), 0755);
    paths.createDirectories();
    // The empty entry is the cache folder itself. Unlike makePrivatePath(), which leaves a
    // folder's mode as it finds it, createDirectories() has to correct existing ones.
    for (const char *sub : { "", "/images", "/images/avatars", "/images/thumb", "/audio",
                             "/stickers", "/video", "/video/thumb" })
        EXPECT_EQ(modeOf(paths.cachePath + QLatin1String(sub)), 0700) << sub;
}

} // namespace
} // namespace vx
