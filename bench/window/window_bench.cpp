// The program's start against a bare Qt Quick window with one text, each run as its own process
// on a fresh HOME, in the same run: the time from the process start to the first frame of the
// window (target: the program's median at most 2 times the bare window's), and the resident
// memory after 10 s idle (target: at most 1.5 times the bare window's). The program reports its
// first frame, with the route the window shows then, when VANTRELUX_REPORT_FIRST_FRAME is set;
// a first frame that is not the splash's ("/start") fails the run. Both run on the platform of
// the environment (offscreen unless QT_QPA_PLATFORM says otherwise).

#include "median_reporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kIdleMs = 10000;

// A process of one kind on a fresh HOME, ended with the object.
class Subject
{
public:
    // `route`: the route the first frame must show; none for the bare window.
    explicit Subject(const QString &program, QByteArray route = {})
        : _route(std::move(route))
    {
        if (!_home.isValid())
            throw std::runtime_error("no temporary HOME");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/.cache"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VANTRELUX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        // Nothing listens there: the program reaches no service.
        env.insert(QStringLiteral("VANTRELUX_GATEWAY"), QStringLiteral("http://127.0.0.1:9"));
        _process.setProcessEnvironment(env);
        _process.setProgram(program);
        _process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Subject()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }

    // Milliseconds from the start to the first frame.
    double startToFirstFrame()
    {
        QElapsedTimer clock;
        clock.start();
        _process.start();
        if (!_process.waitForStarted(10000))
            throw std::runtime_error("the process did not start");
        QByteArray out;
        qsizetype at = -1;
        while ((at = out.indexOf("first frame")) < 0 || out.indexOf('\n', at) < 0) {
            if (!_process.waitForReadyRead(30000))
                throw std::runtime_error("no first frame reported");
            out += _process.readAllStandardOutput();
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
        const QByteArray shown = line.mid(int(sizeof("first frame")) - 1).trimmed();
        if (!_route.isEmpty() && shown != _route)
            throw std::runtime_error("the first frame shows \"" + shown.toStdString() + "\", not \""
                                     + _route.toStdString() + "\"");
        return ms;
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

private:
    QByteArray _route;
    QTemporaryDir _home;
    QProcess _process;
};

std::map<std::string, std::vector<double>> memory;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The program's first frame is the splash's.
const QByteArray kProgramRoute = "/start";

void firstFrame(benchmark::State &state, const char *program, const QByteArray &route)
{
    for (auto _ : state) {
        Subject subject { QString::fromUtf8(program), route };
        state.SetIterationTime(subject.startToFirstFrame() / 1000.0);
    }
}

void idleMemory(benchmark::State &state, const char *program, const QByteArray &route,
                const char *name)
{
    for (auto _ : state) {
        Subject subject { QString::fromUtf8(program), route };
        subject.startToFirstFrame();
        QThread::msleep(kIdleMs);
        const double mb = subject.residentMb();
        memory[name].push_back(mb);
        state.counters["rss_MB"] = mb;
    }
}

void BM_BareWindowFirstFrame(benchmark::State &state)
{
    firstFrame(state, VX_BARE_WINDOW, {});
}
void BM_ProgramFirstFrame(benchmark::State &state)
{
    firstFrame(state, VX_PROGRAM, kProgramRoute);
}
void BM_BareWindowIdleMemory(benchmark::State &state)
{
    idleMemory(state, VX_BARE_WINDOW, {}, "bare");
}
void BM_ProgramIdleMemory(benchmark::State &state)
{
    idleMemory(state, VX_PROGRAM, kProgramRoute, "program");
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
BENCHMARK(BM_BareWindowIdleMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ProgramIdleMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter)) {
        return 1;
    }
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
        const double ratio = programMb / bareMb;
        std::printf("RSS after %d s idle: program %.1f MB, bare window %.1f MB (medians), "
                    "ratio %.2f%s\n",
                    kIdleMs / 1000, programMb, bareMb, ratio,
                    ratio <= 1.5 ? "  target <= 1.50 met" : "  target <= 1.50 MISSED");
    }
    return 0;
}
