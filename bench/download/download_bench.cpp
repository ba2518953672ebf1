// A 200 MiB file downloaded from the test gateway, which runs as its own process so that its
// buffers are not counted: DownloadManager (streamed through BaseHttpClient into a temporary file
// renamed into place) against a bare QNetworkAccessManager writing the same answer to a file as it
// arrives, with the same read buffer, in the same run; once with a length and once sent chunked,
// without one. The client reads both with its own HTTP/1.1 reader over a socket with that read
// buffer. The bare manager runs the chunked file once more with Qt's read buffer unbounded, the
// only way Qt 6.4 tells a cut chunked body from a whole one. Targets, printed after the table, for
// both: the manager's median throughput at least 0.8 of the bare manager's, and its median peak
// resident-memory growth during one download under 32 MB.

#include "gateway_process.h"
#include "median_reporter.h"
#include "run_task.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vx;

constexpr qint64 kSize = 200LL << 20;
const QString kFileId = QStringLiteral("big");
// The same bytes sent chunked, without a length.
const QString kUnsizedFileId = QStringLiteral("big-unsized");
constexpr double kMB = 1e6;
// The read buffer of BaseHttpClient's streams.
constexpr qint64 kReadBuffer = 256 * 1024;

using vx::bench::run;
using vx::bench::startGateway;

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The growth of the peak resident set over one measured stretch.
class PeakRss
{
public:
    PeakRss()
    {
        // Freed memory goes back first, so that an earlier run's heap does not hide the growth.
        malloc_trim(0);
        // "5" resets the peak to the current resident set.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        _reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        _startKb = statusKb("VmRSS");
    }
    // MB; negative when the peak cannot be reset on this machine.
    double growthMB() const
    {
        if (!_reset || _startKb < 0)
            return -1;
        return double(statusKb("VmHWM") - _startKb) * 1024.0 / kMB;
    }

private:
    bool _reset = false;
    qint64 _startKb = -1;
};

// The gateway process, an authorized client and the manager, for the whole run.
struct Setup
{
    Setup()
    {
        url = startGateway(gateway, QStringLiteral(VX_TEST_GATEWAY),
                           { QStringLiteral("--port"), QStringLiteral("0"),
                             QStringLiteral("--account"), QStringLiteral("user:server"),
                             QStringLiteral("--generated-file"),
                             kFileId + QLatin1Char(':') + QString::number(kSize),
                             QStringLiteral("--generated-file"),
                             kUnsizedFileId + QLatin1Char(':') + QString::number(kSize)
                                 + QStringLiteral(":chunked") });

        auto httpLogger
            = std::make_shared<Logger>(Module::HTTP, dir.filePath(QStringLiteral("http.log")), 0);
        auto context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("1.0.0")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        client = std::make_shared<BaseHttpClient>(httpLogger, context, url);
        client->auth({}, QStringLiteral("server"), QStringLiteral("user"));
        if (run(client->authorization()) != AuthResultType::AUTH)
            throw std::runtime_error("no authorization");
        downloads = std::make_unique<DownloadManager>(
            client,
            std::make_shared<Logger>(Module::COMMON, dir.filePath(QStringLiteral("common.log")),
                                     0));
        target = files.path();
    }

    ~Setup()
    {
        downloads.reset();
        client.reset();
        gateway.terminate();
        if (!gateway.waitForFinished(5000))
            gateway.kill();
    }

    QTemporaryDir dir;
    // In memory where the machine has it, so that the disk's write-back (which throttles a writer
    // at random moments once enough has been written) does not decide the timings.
    QTemporaryDir files { QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/vx-download-bench-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/vx-download-bench-XXXXXX") };
    QProcess gateway;
    QUrl url;
    QString target;
    std::shared_ptr<BaseHttpClient> client;
    std::unique_ptr<DownloadManager> downloads;
    QNetworkAccessManager manager;
};

// Made by the first benchmark, ended by main while the application object still exists.
std::unique_ptr<Setup> instance;

Setup &setup()
{
    if (!instance)
        instance = std::make_unique<Setup>();
    return *instance;
}

std::map<std::string, std::vector<double>> peakGrowth;

using vx::bench::median;

// Leaves the measured stretch: the written file is checked and removed.
bool keepAndRemove(benchmark::State &state, const QString &path)
{
    state.PauseTiming();
    const bool whole = QFileInfo(path).size() == kSize;
    QFile::remove(path);
    state.ResumeTiming();
    return whole;
}

void record(benchmark::State &state, const char *name, const PeakRss &rss)
{
    const double growth = rss.growthMB();
    peakGrowth[name].push_back(growth);
    state.counters["peak_rss_growth_MB"] = growth;
}

void bareDownloads(benchmark::State &state, const QString &id, const char *name,
                   qint64 readBuffer = kReadBuffer)
{
    auto &s = setup();
    const QString path = s.target + QStringLiteral("/bare");
    QUrl url = s.url;
    url.setPath(QStringLiteral("/api/server/file/") + id);
    for (auto _ : state) {
        PeakRss rss;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file");
            break;
        }
        QNetworkRequest request(url);
        request.setRawHeader("authorization", s.client->accessToken().toUtf8());
        QNetworkReply *reply = s.manager.get(request);
        // Bounded as the client's stream is: unbounded, Qt buffers what the file has not taken
        // yet and readAll() copies ever larger blocks (seconds and hundreds of MB here).
        reply->setReadBufferSize(readBuffer);
        QObject::connect(reply, &QNetworkReply::readyRead, [&file, reply] {
            while (reply->bytesAvailable() > 0)
                file.write(reply->read(kReadBuffer));
        });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        file.write(reply->readAll());
        file.close();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        record(state, name, rss);
        if (!keepAndRemove(state, path) || !ok) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_BareNetworkAccessManager(benchmark::State &state)
{
    bareDownloads(state, kFileId, "BM_BareNetworkAccessManager");
}

void BM_BareNetworkAccessManagerUnsized(benchmark::State &state)
{
    bareDownloads(state, kUnsizedFileId, "BM_BareNetworkAccessManagerUnsized");
}

// Qt's own read buffer unbounded, which a chunked body needs for its end to be checked: Qt's
// HTTP thread reads ahead of the event loop and holds what the file has not taken yet.
void BM_BareNetworkAccessManagerUnsizedUnbounded(benchmark::State &state)
{
    bareDownloads(state, kUnsizedFileId, "BM_BareNetworkAccessManagerUnsizedUnbounded", 0);
}

// One download of `id` through the manager, as one measured iteration each.
void managerDownloads(benchmark::State &state, const QString &id, const char *name)
{
    auto &s = setup();
    for (auto _ : state) {
        PeakRss rss;
        std::optional<DownloadStatus> outcome;
        QEventLoop loop;
        s.downloads->createTask(
            id, id, {}, s.target, DownloadCallback([&](DownloadStatus status, int) {
                if (status == DownloadStatus::complete || status == DownloadStatus::failed
                    || status == DownloadStatus::canceled) {
                    outcome = status;
                    loop.quit();
                }
            }));
        if (!outcome)
            loop.exec();
        record(state, name, rss);
        if (!keepAndRemove(state, s.target + QLatin1Char('/') + id)
            || outcome != DownloadStatus::complete) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DownloadManager(benchmark::State &state)
{
    managerDownloads(state, kFileId, "BM_DownloadManager");
}

void BM_DownloadManagerUnsized(benchmark::State &state)
{
    managerDownloads(state, kUnsizedFileId, "BM_DownloadManagerUnsized");
}

BENCHMARK(BM_BareNetworkAccessManager)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseRealTime();
BENCHMARK(BM_BareNetworkAccessManagerUnsized)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseRealTime();
BENCHMARK(BM_BareNetworkAccessManagerUnsizedUnbounded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_DownloadManager)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseRealTime();
BENCHMARK(BM_DownloadManagerUnsized)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter)) {
        instance.reset();
        return 1;
    }
    instance.reset();
    const std::pair<const char *, const char *> pairs[] = {
        { "BM_DownloadManager", "BM_BareNetworkAccessManager" },
        { "BM_DownloadManagerUnsized", "BM_BareNetworkAccessManagerUnsized" },
    };
    for (const auto &[manager, bareName] : pairs) {
        const double bare = reporter.median(bareName);
        const double client = reporter.median(manager);
        if (bare > 0 && client > 0) {
            // Same bytes: throughputs are in the inverse ratio of the times.
            const double ratio = bare / client;
            std::printf("%s / %s (median throughput): %.3f%s\n", manager, bareName, ratio,
                        ratio >= 0.8 ? "  target >= 0.80 met" : "  target >= 0.80 MISSED");
        }
    }
    for (const auto &[name, values] : peakGrowth) {
        const double growth = median(values);
        const double largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        const bool target = name.rfind("BM_DownloadManager", 0) == 0;
        std::printf("%s peak RSS growth: median %.1f MB, largest %.1f MB%s\n", name.c_str(), growth,
                    largest,
                    !target           ? ""
                        : growth < 0  ? "  (peak cannot be reset here)"
                        : growth < 32 ? "  target < 32 MB met"
                                      : "  target < 32 MB MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
