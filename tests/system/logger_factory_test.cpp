/*
 * Runs LoggerFactory against real folders and checks what it leaves on disk. At a start, create()
 * moves the logs folder of the run before to logs_dump; getLogger() then opens one file per module
 * in a new logs folder, and getLogsDump() joins the moved files into total.log until
 * cleanLogsDump() removes them. Tests lay out folders with writeFile(), call the factory and look
 * at the result with readFile() and exists(). The global log level is static state shared by the
 * tests, so the fixture resets it.
 */
#include "system/logger_factory.h"

#include "log_file_reader.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace vx {
namespace {

// Makes the parent folders first, as QFile does not. The ASSERT leaves only this helper, so a
// caller goes on after a failure, though the test is marked as failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A missing file and an empty one both give an empty array; tests that must tell them apart ask
// for existence as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LoggerFactoryTest : public ::testing::Test
{
protected:
    // The level outlives the fixture, so a test that changed it would otherwise decide which
    // records later tests write.
    void TearDown() override { Logger::setGlobalLevel(LogLevel::error); }

    QString base(const QString &relative = {}) const
    {
        // An empty argument gives the folder itself, the form create() and the constructor are
        // handed.
        return relative.isEmpty() ? _dir.path() : _dir.filePath(relative);
    }
    bool exists(const QString &relative) const { return QFileInfo::exists(base(relative)); }

    QTemporaryDir _dir;
};

TEST_F(LoggerFactoryTest, FirstStartMovesNothingAndTheFirstLoggerMakesItsFile)
{
    // Set to something other than error, so that the level found after create() can only come from
    // create().
    Logger::setGlobalLevel(LogLevel::info);
    auto factory = LoggerFactory::create(base());
    EXPECT_EQ(Logger::globalLevel(), LogLevel::error);
    EXPECT_FALSE(exists(QStringLiteral("logs")));
    EXPECT_FALSE(exists(QStringLiteral("logs_dump")));
    auto logger = factory->getLogger(Module::HTTP);
    EXPECT_TRUE(exists(QStringLiteral("logs/linux_HTTP.log")));
    EXPECT_EQ(QFileInfo(base(QStringLiteral("logs/linux_HTTP.log"))).size(), 0);
    EXPECT_EQ(logger->filePath(), base(QStringLiteral("logs/linux_HTTP.log")));
}

TEST_F(LoggerFactoryTest, StartMovesThePreviousLogsAside)
{
    struct Case
    {
        const char *name;
        bool logs;
        bool oldDump;
        QByteArray dumpContent; // of logs_dump/linux_COMMON.log afterwards; empty: no file
    };
    // The dump content tells who won: "current" comes from logs, "old" from the earlier dump.
    const Case cases[] {
        { "logs only", true, false, "current" },
        { "logs and an older dump: the dump is replaced", true, true, "current" },
        { "dump only: it stays", false, true, "old" },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString root = dir.path();
        if (c.logs)
            writeFile(root + QStringLiteral("/logs/linux_COMMON.log"), "current");
        if (c.oldDump) {
            writeFile(root + QStringLiteral("/logs_dump/linux_COMMON.log"), "old");
            writeFile(root + QStringLiteral("/logs_dump/linux_WS.log"), "old ws");
        }
        // The factory is dropped at once; only what create() did on disk matters here.
        LoggerFactory::create(root);
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/logs"))) << c.name;
        EXPECT_EQ(readFile(root + QStringLiteral("/logs_dump/linux_COMMON.log")), c.dumpContent)
            << c.name;
        // linux_WS.log exists in the older dump alone. It must vanish when logs take the dump's
        // place, which shows that the folder is replaced and not merged, and it must survive when
        // there were no logs to move.
        EXPECT_EQ(QFileInfo::exists(root + QStringLiteral("/logs_dump/linux_WS.log")), !c.logs)
            << c.name;
    }
}

TEST_F(LoggerFactoryTest, StartReplacesAStrayFileNamedLikeTheDump)
{
    writeFile(base(QStringLiteral("logs/linux_COMMON.log")), "x");
    // A plain file holds the name the moved folder needs, so create() has to get rid of it before
    // the logs can take that name.
    writeFile(base(QStringLiteral("logs_dump")), "in the way");
    LoggerFactory::create(base());
    EXPECT_EQ(readFile(base(QStringLiteral("logs_dump/linux_COMMON.log"))), QByteArray("x"));
}

TEST_F(LoggerFactoryTest, StartFailsWhenTheLogsCannotBeMoved)
{
    // "logs" cannot be renamed inside a directory that forbids writing.
    writeFile(base(QStringLiteral("ro/logs/linux_COMMON.log")), "x");
    const QString readOnly = base(QStringLiteral("ro"));
    // Execute permission stays, so that paths inside the folder can still be looked up; only
    // adding, renaming and removing entries is barred.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QFile probe(readOnly + QStringLiteral("/probe"));
    // Some users, such as root, are not bound by permission bits. If the probe can be created, the
    // move would succeed as well and the test would prove nothing.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    EXPECT_THROW(LoggerFactory::create(readOnly), LogFileException);
    // Write permission has to come back, or the temporary folder could not be emptied when the
    // fixture goes.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(LoggerFactoryTest, OneLoggerPerModuleWithItsOwnFile)
{
    auto factory = LoggerFactory::create(base());
    EXPECT_EQ(factory->getLogger(), factory->getLogger(Module::COMMON));
    EXPECT_EQ(factory->getLogger(Module::WS), factory->getLogger(Module::WS));
    for (Module module : kAllModules) {
        auto logger = factory->getLogger(module);
        EXPECT_EQ(logger->module(), module);
        EXPECT_EQ(QFileInfo(logger->filePath()).fileName(),
                  QStringLiteral("linux_") + moduleName(module) + QStringLiteral(".log"));
        // COMMON is compared with SOUND, since comparing it with COMMON would set a logger against
        // itself.
        EXPECT_NE(logger,
                  factory->getLogger(module == Module::COMMON ? Module::SOUND : Module::COMMON));
    }
    // As many files as modules: no two modules share a file, and nothing else is written to the
    // folder.
    EXPECT_EQ(QDir(factory->logsDirectory()).entryList(QDir::Files).size(),
              static_cast<qsizetype>(kAllModules.size()));
}

TEST_F(LoggerFactoryTest, InfoAndWarningLeaveTheFileUnchangedErrorAppends)
{
    auto factory = LoggerFactory::create(base());
    auto logger = factory->getLogger(Module::STATE);
    logger->i("info");
    logger->w("warning", std::runtime_error("x"));
    // getLogger() has already made the file, so size 0 means that neither record was written.
    // create() left the level at error, which holds back info and warning.
    EXPECT_EQ(QFileInfo(logger->filePath()).size(), 0);
    logger->e("error");
    const auto blocks = test::parseLogBlocks(test::plainLogLines(logger->filePath()));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.first().message, QStringList { QStringLiteral("⛔ error") });
}

TEST_F(LoggerFactoryTest, LogsDumpJoinsTheNonEmptyFiles)
{
    struct Case
    {
        const char *name;
        std::map<QString, QByteArray> files;
        std::optional<QByteArray> joined; // none: no file given back
    };
    // Each part is a header line followed by the content as it is. No line feed is added after a
    // part, so "common" runs straight into the next header.
    const Case cases[] {
        { "only empty files", { { QStringLiteral("linux_COMMON.log"), "" } }, std::nullopt },
        { "empty directory", {}, std::nullopt },
        { "files in name order, empty ones skipped",
          { { QStringLiteral("linux_WS.log"), "ws\n" },
            { QStringLiteral("linux_DB.log"), "" },
            { QStringLiteral("linux_COMMON.log"), "common" } },
          QByteArray("=== linux_COMMON.log ===\ncommon=== linux_WS.log ===\nws\n") },
        { "an earlier total.log is not read into itself",
          { { QStringLiteral("total.log"), "stale" },
            { QStringLiteral("linux_HTTP.log"), "http\n" } },
          QByteArray("=== linux_HTTP.log ===\nhttp\n") },
        { "an earlier total.log alone gives nothing",
          { { QStringLiteral("total.log"), "stale" } },
          std::nullopt },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("logs_dump")));
        for (const auto &[name, content] : c.files)
            writeFile(dir.filePath(QStringLiteral("logs_dump/") + name), content);
        // Calls the constructor directly, so that only the join is tested and not the moving done
        // by create().
        LoggerFactory factory(dir.path());
        const auto result = test::await(factory.getLogsDump());
        const QString total = dir.filePath(QStringLiteral("logs_dump/total.log"));
        if (c.joined) {
            // Has to be fatal, because the next line reads the value out of the optional.
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(*result, total) << c.name;
            EXPECT_EQ(readFile(total), *c.joined) << c.name;
        } else {
            EXPECT_FALSE(result) << c.name;
            // The empty join stays behind.
            EXPECT_TRUE(QFileInfo::exists(total)) << c.name;
            // Holds for the stale total.log too: its 5 bytes are gone although no path is given
            // back.
            EXPECT_EQ(QFileInfo(total).size(), 0) << c.name;
        }
    }
}

TEST_F(LoggerFactoryTest, LogsDumpWithoutDumpDirectoryGivesNothingAndCreatesNothing)
{
    LoggerFactory factory(base());
    EXPECT_FALSE(test::await(factory.getLogsDump()));
    // Covers the constructor as well: neither it nor the failed join may leave a folder behind.
    EXPECT_TRUE(QDir(base()).isEmpty());
}

TEST_F(LoggerFactoryTest, CleanLogsDumpRemovesTheDumpAndLeavesTheRunningLogs)
{
    writeFile(base(QStringLiteral("logs/linux_COMMON.log")), "previous run");
    auto factory = LoggerFactory::create(base());
    factory->getLogger()->e("this run");
    // Makes sure there is a dump to remove, and puts total.log into it, so that the removal has to
    // cope with more than the moved files.
    ASSERT_TRUE(test::await(factory->getLogsDump()));
    factory->cleanLogsDump();
    EXPECT_FALSE(exists(QStringLiteral("logs_dump")));
    EXPECT_FALSE(test::await(factory->getLogsDump()));
    EXPECT_GT(QFileInfo(base(QStringLiteral("logs/linux_COMMON.log"))).size(), 0);
    // With the dump already gone, a second call must be harmless.
    EXPECT_NO_THROW(factory->cleanLogsDump());
}

TEST_F(LoggerFactoryTest, InitUsesTheApplicationDataDirectory)
{
    // Has to stand before init(), which is expected to find its base directory below this home.
    test::TempHome home;
    writeFile(home.path() + QStringLiteral("/Vantrelux/logs/linux_COMMON.log"), "previous");
    auto factory = test::await(LoggerFactory::init());
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->baseDirectory(), home.path() + QStringLiteral("/Vantrelux"));
    EXPECT_EQ(readFile(home.path() + QStringLiteral("/Vantrelux/logs_dump/linux_COMMON.log")),
              QByteArray("previous"));
}

} // namespace
} // namespace vx
