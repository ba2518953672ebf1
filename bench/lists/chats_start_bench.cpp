// Target: the program's start to the first frame of its chats screen on a profile of 500 chats and
// 100,000 messages takes at most 1.1 times the same start on an empty profile, by the medians of
// the same run. Both profiles hold the same account, registered once against the test gateway by
// the registration driver; the full one then gets 500 person chats of 200 texts each written into
// its database. Each start runs the program on a fresh copy of its profile (offscreen unless
// QT_QPA_PLATFORM says otherwise) and ends at the first screen report of the split view whose
// left panel shows: the navigation bar, and on the full profile the chat tiles.

#include "gateway_process.h"
#include "median_reporter.h"

#include "big_profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vx {
namespace {

QProcessEnvironment environmentOf(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home + QStringLiteral("/Downloads"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("VANTRELUX_DOCUMENT_SERVER"), QStringLiteral("http://127.0.0.1:9"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

struct Env
{
    Env()
    {
        gatewayUrl = bench::startGateway(gateway, QStringLiteral(VX_TEST_GATEWAY),
                                         { QStringLiteral("--port"), QStringLiteral("0") });
        for (QTemporaryDir *dir : { &empty, &full }) {
            for (const char *sub : { "config", "data", "cache", "Downloads" })
                QDir(dir->path()).mkpath(QLatin1String(sub));
        }
        // One account for both: the full profile is a copy of the empty one, filled.
        QProcess driver;
        driver.setProcessEnvironment(environmentOf(empty.path()));
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(VX_REGISTRATION_DRIVER),
                     { QStringLiteral("--gateway"), gatewayUrl.toString() });
        if (!driver.waitForFinished(120000) || driver.exitCode() != 0)
            throw std::runtime_error("the registration did not end well");
        const QByteArray said = driver.readAllStandardOutput();
        const qsizetype at = said.lastIndexOf("\"serverId\": \"");
        const QString own = at < 0
            ? QString()
            : QString::fromUtf8(said.mid(at + 13, said.indexOf('"', at + 13) - at - 13));
        copy(empty.path(), full.path());
        big_profile::fill(full.path() + QStringLiteral("/Vantrelux/vantrelux_database.db"), own);
    }
    ~Env()
    {
        gateway.terminate();
        if (!gateway.waitForFinished(5000))
            gateway.kill();
    }
    static void copy(const QString &from, const QString &to)
    {
        QProcess cp;
        cp.start(QStringLiteral("cp"), { QStringLiteral("-a"), from + QStringLiteral("/."), to });
        if (!cp.waitForFinished(60000) || cp.exitCode() != 0)
            throw std::runtime_error("the profile was not copied");
    }

    QProcess gateway;
    QUrl gatewayUrl;
    QTemporaryDir empty;
    QTemporaryDir full;
};

Env &env()
{
    static Env instance;
    return instance;
}

// The milliseconds from the program's start on a copy of `profile` until its report shows the
// split view's left panel (with chat tiles when `tiles`).
double startToChats(const QString &profile, bool tiles)
{
    QTemporaryDir home;
    Env::copy(profile, home.path());
    QProcessEnvironment environment = environmentOf(home.path());
    environment.insert(QStringLiteral("VANTRELUX_REPORT_SCREENS"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(VX_PROGRAM),
                  { QStringLiteral("--gateway"), env().gatewayUrl.toString() });
    QByteArray out;
    double ms = -1;
    while (ms < 0 && clock.elapsed() < 90000) {
        if (!program.waitForReadyRead(1000) && program.state() == QProcess::NotRunning)
            break;
        out += program.readAllStandardOutput();
        qsizetype end;
        while (ms < 0 && (end = out.indexOf('\n')) >= 0) {
            const QByteArray line = out.left(end);
            out.remove(0, end + 1);
            if (line.startsWith("screen /splitView ") && line.contains(" navigationBar=")
                && (!tiles || line.contains(" chat_chat-")))
                ms = double(clock.nsecsElapsed()) / 1e6;
        }
    }
    program.kill();
    program.waitForFinished(10000);
    if (ms < 0)
        throw std::runtime_error("the chats screen never showed");
    return ms;
}

void BM_StartToChatsEmptyProfile(benchmark::State &state)
{
    const QString profile = env().empty.path();
    for (auto _ : state)
        state.SetIterationTime(startToChats(profile, false) / 1000.0);
}

void BM_StartToChats500Chats100000Messages(benchmark::State &state)
{
    const QString profile = env().full.path();
    for (auto _ : state)
        state.SetIterationTime(startToChats(profile, true) / 1000.0);
}

BENCHMARK(BM_StartToChatsEmptyProfile)->Apply(bench::oneTimedRunNineTimes);
BENCHMARK(BM_StartToChats500Chats100000Messages)->Apply(bench::oneTimedRunNineTimes);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter))
        return 1;
    const double empty = reporter.median("BM_StartToChatsEmptyProfile");
    const double full = reporter.median("BM_StartToChats500Chats100000Messages");
    if (empty > 0 && full > 0) {
        const double ratio = full / empty;
        std::printf("start to the chats screen: 500 chats and 100,000 messages %.0f ms, empty "
                    "profile %.0f ms (medians), ratio %.2f%s\n",
                    full, empty, ratio,
                    ratio <= 1.1 ? "  target <= 1.10 met" : "  target <= 1.10 MISSED");
    }
    return 0;
}
