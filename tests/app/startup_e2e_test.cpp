#include "test_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace vx {
namespace {

// Starts the program with a temporary HOME, waits for its window, ends it with SIGTERM.
class RealProgram
{
public:
    explicit RealProgram(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
        ASSERT_TRUE(RealProgram::waitForFile(avatars)) << "run " << run;
        for (const char *sub :
             { "cache/images/thumb", "cache/audio", "cache/stickers", "cache/video/thumb" })
            EXPECT_TRUE(QFileInfo(data + QLatin1Char('/') + QLatin1String(sub)).isDir()) << sub;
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
