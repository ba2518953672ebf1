#include "app_databases.h"
#include "test_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

namespace vx {
namespace {

// Starts the program with a temporary HOME, waits for its window, ends it with SIGTERM.
class RealProgram
{
public:
    // `extra`: further environment variables, by name.
    explicit RealProgram(const QString &home, const QHash<QString, QString> &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home + QStringLiteral("/Downloads"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(VANTRELUX_BINARY), {});
    }
    ~RealProgram()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    bool started() { return _process.waitForStarted(5000); }
    // Polls for a file the program writes once it is up (no fixed sleep).
    static bool waitForFile(const QString &path, int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (QFileInfo::exists(path))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    QProcess &process() { return _process; }

private:
    QProcess _process;
};

TEST(Startup, CreatesLayoutRotatesLogsAndEndsCleanlyOnSigterm)
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/Vantrelux");
    const QString commonLog = data + QStringLiteral("/logs/linux_COMMON.log");
    const QString avatars = data + QStringLiteral("/cache/images/avatars");

    for (int run = 0; run < 2; ++run) {
        RealProgram program(home.path());
        ASSERT_TRUE(program.started());
        if (run == 1) {
            // The first run's logs move to logs_dump before the new ones appear.
            ASSERT_TRUE(
                RealProgram::waitForFile(data + QStringLiteral("/logs_dump/linux_COMMON.log")));
        }
        ASSERT_TRUE(RealProgram::waitForFile(commonLog)) << "run " << run;
        // The cache layout is made once the context is ready, just before the window shows.
        // The folders appear one after another: wait for each.
        ASSERT_TRUE(RealProgram::waitForFile(avatars)) << "run " << run;
        for (const char *sub :
             { "cache/images/thumb", "cache/audio", "cache/stickers", "cache/video/thumb" }) {
            const QString path = data + QLatin1Char('/') + QLatin1String(sub);
            EXPECT_TRUE(RealProgram::waitForFile(path) && QFileInfo(path).isDir()) << sub;
        }
        EXPECT_EQ(QFileInfo(data).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        if (run == 0) {
            EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/logs_dump")));
        }

        ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
        ASSERT_TRUE(program.process().waitForFinished(5000)) << "ends within 5 s";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
    }
}

QString fileText(const QString &path)
{
    return QString::fromUtf8(test::fileBytes(path));
}

// Polls until the file holds `text`.
bool waitForText(const QString &path, const QString &text, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (fileText(path).contains(text))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Ends the program with SIGTERM; it has to end on its own, cleanly, with exit code 0.
void expectCleanEndOnSigterm(RealProgram &program)
{
    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(10000)) << "ends within 10 s";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(Startup, DatabaseThatCannotBeOpenedShowsTheErrorWindowUntilQuit)
{
    struct Case
    {
        const char *name;
        test::MainDatabaseFile file;
        int versionAfter;
    };
    const Case cases[] = {
        { "newer", { .version = 12, .label = 13 }, 13 },
        { "negative", { .version = 12, .label = -1 }, -1 },
        { "lowest",
          { .version = 12, .label = std::numeric_limits<int>::min() },
          std::numeric_limits<int>::min() },
        { "failed upgrade", { .version = 9, .breakUpgrade = true }, 9 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        test::writeMainDatabase(home.path(), c.file);
        const QString log = home.path() + QStringLiteral("/Vantrelux/logs/linux_COMMON.log");
        RealProgram program(home.path());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitForText(
            log, QStringLiteral("The database could not be opened; showing the error window")))
            << "exit code " << program.process().exitCode();
        // The window stays until it is quit.
        EXPECT_FALSE(program.process().waitForFinished(300));
        EXPECT_EQ(program.process().state(), QProcess::Running);
        expectCleanEndOnSigterm(program);
        auto db = Database::open(test::mainDatabaseOf(home.path()), true);
        EXPECT_EQ(db->userVersion(), c.versionAfter);
    }
}

TEST(Startup, SigtermWhileADatabaseOpensClosesBothAndEndsCleanly)
{
    QTemporaryDir home;
    const QString data = test::dataDirectoryOf(home.path());
    const QString temp = data + QStringLiteral("/vantrelux_temp.db");
    // The temp database, locked by this process: the program opens the main one, then waits.
    auto lock = Database::open(temp);
    for (const MigrationScript &script : tempDbConfig().initializationScripts)
        lock->exec(script.sql);
    for (const MigrationScript &script : tempDbConfig().migrationScripts)
        lock->exec(script.sql);
    lock->setUserVersion(2);
    lock->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
    lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));

    RealProgram program(home.path());
    ASSERT_TRUE(program.started());
    // Written once the main database is open, before the temp one is opened.
    ASSERT_TRUE(RealProgram::waitForFile(data + QStringLiteral("/db.version")));
    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    // The open under way finishes before the program ends.
    QThread::msleep(300);
    lock->exec(QStringLiteral("ROLLBACK"));
    lock->close();
    ASSERT_TRUE(program.process().waitForFinished(10000)) << "ends within 10 s";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    // SQLite removes the companion files when the last connection closes.
    for (const char *name : { "vantrelux_database.db-wal", "vantrelux_database.db-shm",
                              "vantrelux_temp.db-wal", "vantrelux_temp.db-shm" })
        EXPECT_FALSE(QFileInfo::exists(data + QLatin1Char('/') + QLatin1String(name))) << name;
}

// The start-up benchmark's report: the first frame the window draws shows the splash.
TEST(Startup, FirstFrameReportedShowsTheSplash)
{
    QTemporaryDir home;
    RealProgram program(
        home.path(),
        { { QStringLiteral("VANTRELUX_REPORT_FIRST_FRAME"), QStringLiteral("1") },
          { QStringLiteral("VANTRELUX_GATEWAY"), QStringLiteral("http://127.0.0.1:9") } });
    ASSERT_TRUE(program.started());
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        program.process().waitForReadyRead(100);
        out += program.process().readAllStandardOutput();
    }
    EXPECT_EQ(out.left(out.indexOf('\n')), QByteArray("first frame /start"));
    expectCleanEndOnSigterm(program);
}

TEST(Startup, BadGatewayAddressIsRefused)
{
    QProcess process;
    process.start(QStringLiteral(VANTRELUX_BINARY),
                  { QStringLiteral("--gateway"), QStringLiteral("http://example.com") });
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
}

} // namespace
} // namespace vx
