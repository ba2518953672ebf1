// The program's start against a bare Qt Quick window with one text, each run as its own process
// on a fresh HOME, in the same run: the time from the process start to the first frame of the
// window (target: the program's median at most 2 times the bare window's), and the resident
// memory after 10 s idle (target: at most 1.5 times the bare window's). The first frame is
// measured on an empty profile: the program reports it, with the route the window shows then,
// when VANTRELUX_REPORT_FIRST_FRAME is set, and a first frame that is not the splash's ("/start")
// fails the run. The memory is measured signed in, on the split view: the registration driver
// registers an account on the fresh profile against the test gateway, the program then signs in
// by itself, and the idle time starts once its screen report shows "/splitView" (a run that does
// not get there fails). Both run on the platform of the environment (offscreen unless
// QT_QPA_PLATFORM says otherwise). Besides the medians it prints the resident memory per kind of
// mapping. Closing is timed on a virtual desktop (Xvfb with openbox): the signed-in program on
// the split view, closed by its title bar's close button or by the window manager's close
// (Alt+F4), from the click or key until the process has ended (20 runs each, medians).

#include "gateway_process.h"
#include "median_reporter.h"
#include "virtual_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kIdleMs = 10000;

// The kinds of mapping the resident memory is told by, in the order printed.
const std::vector<std::string> kKinds { "binary", "Qt", "other libraries", "other files",
                                        "anonymous" };

// The loopback test gateway of the signed-in runs, started with the first of them.
std::unique_ptr<QProcess> gatewayProcess;
QUrl gatewayUrl;

QUrl gateway()
{
    if (!gatewayProcess) {
        gatewayProcess = std::make_unique<QProcess>();
        gatewayUrl = vx::bench::startGateway(*gatewayProcess, QStringLiteral(VX_TEST_GATEWAY),
                                             { QStringLiteral("--port"), QStringLiteral("0") });
    }
    return gatewayUrl;
}

void stopGateway()
{
    if (!gatewayProcess)
        return;
    gatewayProcess->terminate();
    if (!gatewayProcess->waitForFinished(5000))
        gatewayProcess->kill();
    gatewayProcess.reset();
}

// The virtual desktop of the close runs, started with the first of them.
std::unique_ptr<QTemporaryDir> desktopFolder;
std::unique_ptr<vx::test::VirtualDisplay> desktopDisplay;

vx::test::VirtualDisplay &desktop()
{
    if (!desktopDisplay) {
        desktopFolder = std::make_unique<QTemporaryDir>();
        desktopDisplay = std::make_unique<vx::test::VirtualDisplay>(desktopFolder->path());
        if (const QString error = desktopDisplay->start(); !error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }
    return *desktopDisplay;
}

// A process of one kind on a fresh HOME, ended with the object.
class Subject
{
public:
    explicit Subject(const QString &program)
    {
        if (!_home.isValid())
            throw std::runtime_error("no temporary HOME");
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("HOME"), _home.path());
        _env.insert(QStringLiteral("XDG_DATA_HOME"),
                    _home.path() + QStringLiteral("/.local/share"));
        _env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.path() + QStringLiteral("/.config"));
        _env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/.cache"));
        _env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"),
                    _home.path() + QStringLiteral("/Downloads"));
        if (!_env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing listens there: the program reaches no service unless signed in.
        _env.insert(QStringLiteral("VANTRELUX_GATEWAY"), QStringLiteral("http://127.0.0.1:9"));
        _process.setProgram(program);
        _process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Subject()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }

    // Registers an account on this HOME against the test gateway; the program then signs in
    // with it and reports what its window shows.
    void signIn()
    {
        const QString url = gateway().toString();
        _env.insert(QStringLiteral("VANTRELUX_GATEWAY"), url);
        QProcess driver;
        driver.setProcessEnvironment(_env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(VX_REGISTRATION_DRIVER), { QStringLiteral("--gateway"), url });
        if (!driver.waitForFinished(90000) || driver.exitStatus() != QProcess::NormalExit
            || driver.exitCode() != 0)
            throw std::runtime_error("the registration did not end well: "
                                     + driver.readAllStandardOutput().trimmed().toStdString());
        _process.setArguments({ QStringLiteral("--gateway"), url });
        _env.insert(QStringLiteral("VANTRELUX_REPORT_SCREENS"), QStringLiteral("1"));
    }

    // Runs the process in a window of the virtual desktop.
    void onDesktop(const vx::test::VirtualDisplay &display)
    {
        display.addTo(_env);
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    // Waits until a screen report line begins with `prefix` and passes `test`; gives the newest.
    QByteArray waitForReport(const QByteArray &prefix,
                             const std::function<bool(const QByteArray &)> &test)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 90000) {
            _out += _process.readAllStandardOutput();
            const QList<QByteArray> lines = _out.left(_out.lastIndexOf('\n') + 1).split('\n');
            for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
                if (line->startsWith(prefix) && test(*line))
                    return *line;
            }
            _process.waitForReadyRead(200);
        }
        throw std::runtime_error("no screen report \"" + prefix.toStdString()
                                 + "\" as awaited; the last output: "
                                 + _out.right(600).toStdString());
    }
    // The milliseconds from `since` (started before the close) until the process has ended.
    double msUntilEnded(const QElapsedTimer &since)
    {
        if (_process.state() != QProcess::NotRunning && !_process.waitForFinished(60000))
            throw std::runtime_error("the program did not end after the close");
        return double(since.nsecsElapsed()) / 1e6;
    }

    // Starts the process; the milliseconds from the start to the first line of its output that
    // begins with `prefix`, and that line (without the prefix) in `rest`.
    double startUntil(const QByteArray &prefix, QByteArray *rest, int timeoutMs = 30000)
    {
        _env.insert(QStringLiteral("VANTRELUX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        _process.setProcessEnvironment(_env);
        QElapsedTimer clock;
        clock.start();
        _process.start();
        if (!_process.waitForStarted(10000))
            throw std::runtime_error("the process did not start");
        // What follows the line stays for waitForReport.
        QByteArray &out = _out;
        out.clear();
        for (;;) {
            qsizetype end;
            while ((end = out.indexOf('\n')) >= 0) {
                const QByteArray line = out.left(end);
                out.remove(0, end + 1);
                if (line.startsWith(prefix)) {
                    if (rest)
                        *rest = line.mid(prefix.size()).trimmed();
                    const double ms = double(clock.nsecsElapsed()) / 1e6;
                    out.prepend(line + '\n');
                    return ms;
                }
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || !_process.waitForReadyRead(int(left)))
                throw std::runtime_error("no \"" + prefix.toStdString() + "\" reported");
            out += _process.readAllStandardOutput();
        }
    }

    // The resident memory in MB.
    double residentMb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            throw std::runtime_error("no process status");
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
        throw std::runtime_error("no VmRSS");
    }

    // The resident memory in MB per kind of mapping.
    std::map<std::string, double> residentByKind() const
    {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(_process.processId()));
        if (!smaps.open(QIODevice::ReadOnly))
            throw std::runtime_error("no process mappings");
        const QString binary = QFileInfo(_process.program()).canonicalFilePath();
        std::map<std::string, double> kinds;
        std::string kind;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            if (line.startsWith("Rss:")) {
                kinds[kind] += line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
                continue;
            }
            // A mapping's header: "start-end perms offset dev inode [path]".
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5 || !fields[0].contains('-') || fields[0].endsWith(':'))
                continue;
            const QString path = fields.size() > 5 ? QString::fromUtf8(fields[5]) : QString();
            if (!path.startsWith(QLatin1Char('/')))
                kind = "anonymous";
            else if (path == binary)
                kind = "binary";
            else if (path.contains(QLatin1String("libQt6")))
                kind = "Qt";
            else if (path.contains(QLatin1String(".so")))
                kind = "other libraries";
            else
                kind = "other files";
        }
        return kinds;
    }

private:
    QTemporaryDir _home;
    QProcessEnvironment _env;
    QProcess _process;
    QByteArray _out;
};

// Per subject: the resident memory of each run, in total and per kind of mapping.
std::map<std::string, std::vector<double>> memory;
std::map<std::string, std::map<std::string, std::vector<double>>> memoryByKind;

using vx::bench::median;

// The program's first frame is the splash's; signed in, it idles on the split view.
const QByteArray kFirstRoute = "/start";
const QByteArray kIdleRoute = "/splitView";

void firstFrame(benchmark::State &state, const char *program, const QByteArray &route)
{
    for (auto _ : state) {
        Subject subject { QString::fromUtf8(program) };
        QByteArray shown;
        state.SetIterationTime(subject.startUntil("first frame", &shown) / 1000.0);
        if (!route.isEmpty() && shown != route)
            throw std::runtime_error("the first frame shows \"" + shown.toStdString() + "\", not \""
                                     + route.toStdString() + "\"");
    }
}

void idleMemory(benchmark::State &state, const char *program, bool signedIn, const char *name)
{
    for (auto _ : state) {
        Subject subject { QString::fromUtf8(program) };
        if (signedIn) {
            state.PauseTiming();
            subject.signIn();
            state.ResumeTiming();
            subject.startUntil("screen " + kIdleRoute + ' ', nullptr, 90000);
        } else {
            subject.startUntil("first frame", nullptr);
        }
        QThread::msleep(kIdleMs);
        const double mb = subject.residentMb();
        for (const auto &[kind, kindMb] : subject.residentByKind())
            memoryByKind[name][kind].push_back(kindMb);
        memory[name].push_back(mb);
        state.counters["rss_MB"] = mb;
    }
}

// A named item's "X,Y" in a screen report line, and the line's window.
QString reportValue(const QByteArray &line, const QByteArray &name)
{
    for (const QByteArray &field : line.split(' ')) {
        if (field.startsWith(name + '='))
            return QString::fromUtf8(field.mid(name.size() + 1));
    }
    return {};
}

void close(benchmark::State &state, bool byButton)
{
    for (auto _ : state) {
        state.PauseTiming();
        vx::test::VirtualDisplay &display = desktop();
        Subject subject { QStringLiteral(VX_PROGRAM) };
        subject.signIn();
        subject.onDesktop(display);
        subject.startUntil("screen " + kIdleRoute + ' ', nullptr, 90000);
        // Settled: the split view has widened the window and its close button sits at the end.
        const QByteArray line
            = subject.waitForReport("screen " + kIdleRoute + ' ', [](const QByteArray &shown) {
                  return shown.contains("windowButton_close=727,");
              });
        const QString window = reportValue(line, "window");
        const QStringList at = reportValue(line, "windowButton_close").split(QLatin1Char(','));
        QString error;
        // From the moment the click or key is sent: the tool ends before the program does.
        QElapsedTimer since;
        since.start();
        if (byButton) {
            display.run(QStringLiteral("xdotool"),
                        { QStringLiteral("mousemove"), QStringLiteral("--window"), window, at[0],
                          at[1], QStringLiteral("click"), QStringLiteral("1") },
                        &error);
        } else {
            display.run(QStringLiteral("xdotool"),
                        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                          QStringLiteral("key"), QStringLiteral("alt+F4") },
                        &error);
        }
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        state.SetIterationTime(subject.msUntilEnded(since) / 1000.0);
        state.ResumeTiming();
    }
}

void BM_BareWindowFirstFrame(benchmark::State &state)
{
    firstFrame(state, VX_BARE_WINDOW, {});
}
void BM_ProgramFirstFrame(benchmark::State &state)
{
    firstFrame(state, VX_PROGRAM, kFirstRoute);
}
void BM_BareWindowIdleMemory(benchmark::State &state)
{
    idleMemory(state, VX_BARE_WINDOW, false, "bare");
}
void BM_ProgramIdleMemory(benchmark::State &state)
{
    idleMemory(state, VX_PROGRAM, true, "program");
}

BENCHMARK(BM_BareWindowFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime();
BENCHMARK(BM_ProgramFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime();
void BM_ProgramCloseByButton(benchmark::State &state)
{
    close(state, true);
}
void BM_ProgramCloseByWindowManager(benchmark::State &state)
{
    close(state, false);
}

BENCHMARK(BM_BareWindowIdleMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ProgramIdleMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ProgramCloseByButton)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->UseManualTime();
BENCHMARK(BM_ProgramCloseByWindowManager)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    const bool ran = vx::bench::runInterleaved(argc, argv, reporter);
    stopGateway();
    desktopDisplay.reset();
    if (!ran)
        return 1;
    const double bare = reporter.median("BM_BareWindowFirstFrame");
    const double program = reporter.median("BM_ProgramFirstFrame");
    if (bare > 0 && program > 0) {
        const double ratio = program / bare;
        std::printf("first frame: program %.1f ms, bare window %.1f ms (medians), ratio %.2f%s\n",
                    program, bare, ratio,
                    ratio <= 2.0 ? "  target <= 2.00 met" : "  target <= 2.00 MISSED");
    }
    const double bareMb = median(memory["bare"]);
    const double programMb = median(memory["program"]);
    if (bareMb > 0 && programMb > 0) {
        std::printf("RSS after %d s idle, medians in MB: program (split view) / bare window\n",
                    kIdleMs / 1000);
        for (const std::string &kind : kKinds)
            std::printf("  %-16s %6.1f %6.1f\n", kind.c_str(),
                        median(memoryByKind["program"][kind]), median(memoryByKind["bare"][kind]));
        const double ratio = programMb / bareMb;
        std::printf("RSS after %d s idle: program %.1f MB, bare window %.1f MB (medians), "
                    "ratio %.2f%s\n",
                    kIdleMs / 1000, programMb, bareMb, ratio,
                    ratio <= 1.5 ? "  target <= 1.50 met" : "  target <= 1.50 MISSED");
    }
    return 0;
}
