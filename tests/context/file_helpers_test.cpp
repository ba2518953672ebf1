/*
 * Runs prepareDirectory, copy and move on real files in temporary directories and waits for each
 * result with test::await. The copy and move tests are tables: a row says what exists before the
 * call and what must be readable after it, whether the call succeeds or throws. Each row gets a
 * fresh directory, so no row sees the files of another. An absent file is compared as the text
 * "<missing>", which readFile is expected to return for it.
 */
#include "context/file_helpers.h"
#include "test_files.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::readFile;
using test::writeFile;

// Hidden entries are listed too, so a leftover whose name starts with a dot is counted. The dot
// entries are left out, so an empty directory gives an empty list, as does one that does not
// exist.
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

TEST(FileHelpers, PrepareDirectoryMakesTheParentOnly)
{
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("a/b/c.txt"));
    EXPECT_EQ(test::await(prepareDirectory(file)), root.filePath(QStringLiteral("a/b")));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("a/b"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(file)) << "the path itself is a file path";
    EXPECT_EQ(test::await(prepareDirectory(file)), root.filePath(QStringLiteral("a/b")))
        << "an existing directory is fine";

    // A regular file takes the place of the first directory in plain/x/y.txt, so plain/x can't be
    // made below it.
    writeFile(root.filePath(QStringLiteral("plain")), "a file");
    EXPECT_THROW(test::await(prepareDirectory(root.filePath(QStringLiteral("plain/x/y.txt")))),
                 FileSystemException)
        << "a file where a directory should be";
}

TEST(FileHelpers, Copy)
{
    struct Case
    {
        const char *name;
        bool sourceExists;
        QByteArray targetBefore; // null: no target
        QByteArray targetAfter;
        bool fails;
    };
    const Case cases[] = {
        { "into a new directory", true, {}, "source bytes", false },
        { "over an existing target", true, "older", "source bytes", false },
        { "missing source leaves the target", false, "older", "older", true },
        { "missing source makes no target", false, {}, "<missing>", true },
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        const QString source = root.filePath(QStringLiteral("in/source.bin"));
        // Neither out nor out/deeper exists in rows without a target, so the first row passes only
        // if copy makes the parent directories itself.
        const QString target = root.filePath(QStringLiteral("out/deeper/target.bin"));
        if (c.sourceExists)
            writeFile(source, "source bytes");
        // The test is for null, not for empty: a row with "" here would create an empty target,
        // while {} creates none.
        if (!c.targetBefore.isNull())
            writeFile(target, c.targetBefore);
        if (c.fails) {
            EXPECT_THROW(test::await(copy(source, target)), FileSystemException) << c.name;
        } else {
            EXPECT_EQ(test::await(copy(source, target)), target) << c.name;
            EXPECT_EQ(readFile(source), "source bytes") << c.name;
        }
        EXPECT_EQ(readFile(target), c.targetAfter) << c.name;
        const QStringList left = entries(QFileInfo(target).absolutePath());
        // The one entry allowed is the target itself. Without a target there may be none, or no
        // directory at all.
        EXPECT_LE(left.size(), 1) << c.name << ": no temporary file left: "
                                  << left.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(FileHelpers, MoveNeverReplacesAnotherFile)
{
    struct Case
    {
        const char *name;
        bool sourceExists;
        QByteArray targetBefore;
        QByteArray sourceAfter;
        QByteArray targetAfter;
        bool fails;
    };
    // The second row is the one that matters for data: the refused move must leave both files as
    // they were, "source bytes" in the source and "other id" in the target.
    const Case cases[] = {
        { "into a new directory", true, {}, "<missing>", "source bytes", false },
        { "onto an existing file", true, "other id", "source bytes", "other id", true },
        { "missing source", false, {}, "<missing>", "<missing>", true },
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        const QString source = root.filePath(QStringLiteral("in/source.bin"));
        const QString target = root.filePath(QStringLiteral("out/target.bin"));
        if (c.sourceExists)
            writeFile(source, "source bytes");
        if (!c.targetBefore.isNull())
            writeFile(target, c.targetBefore);
        if (c.fails)
            EXPECT_THROW(test::await(move(source, target)), FileSystemException) << c.name;
        else
            EXPECT_EQ(test::await(move(source, target)), target) << c.name;
        EXPECT_EQ(readFile(source), c.sourceAfter) << c.name;
        EXPECT_EQ(readFile(target), c.targetAfter) << c.name;
    }
}

} // namespace
} // namespace vx
