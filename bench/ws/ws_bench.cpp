// 10,000 server messages of 1 KiB pushed by the test gateway (its own process) to a subscribed
// device: through WSConnectProvider (STOMP decoding, the frame body and the server message read,
// the handler called) against a bare QWebSocket that speaks just enough STOMP to subscribe and
// counts the frames, in the same run. Each burst is timed on its receiving side from the first
// frame to the last, so that neither side is charged for the gateway building the burst or for
// the push request. Target, printed after the table: the provider's median throughput at least
// 0.8 of the bare socket's. VX_WS_BENCH_COUNT sets another burst size (for profiling).

#include "gateway_process.h"
#include "median_reporter.h"
#include "run_task.h"

#include "app_context/app_context_holder.h"
#include "http/base/base_http_client.h"
#include "redux/store.h"
#include "system/logger.h"
#include "ws/ws_connect_provider.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vx;

constexpr int kSize = 1024;

int burstSize()
{
    const char *asked = std::getenv("VX_WS_BENCH_COUNT");
    const int count = asked ? std::atoi(asked) : 0;
    return count > 0 ? count : 10000;
}

const int kCount = burstSize();

using Instant = std::chrono::steady_clock::time_point;

// The arrivals of one side's burst: the first and the last frame's time, and for comparison the
// time from the push request to the last frame of each burst so far (the gateway's building of
// the burst included).
struct Burst
{
    int received = 0;
    Instant pushed;
    Instant first;
    Instant last;
    std::vector<double> pushToLast;

    void push() { pushed = std::chrono::steady_clock::now(); }
    void arrive()
    {
        last = std::chrono::steady_clock::now();
        if (received++ % kCount == 0)
            first = last;
    }
    // Of the burst just received.
    double seconds()
    {
        pushToLast.push_back(std::chrono::duration<double>(last - pushed).count());
        return std::chrono::duration<double>(last - first).count();
    }
};

using vx::bench::median;

using vx::bench::run;
using vx::bench::startGateway;

// The loop of the running waitFor and its condition: the receivers check it as frames arrive,
// so that no polling timer competes with the sockets.
QEventLoop *waiting = nullptr;
std::function<bool()> waitingFor;

void arrived()
{
    if (waiting && waitingFor())
        waiting->quit();
}

// Runs the loop until `condition` holds; false after 60 s. Setup steps poll; the measured
// bursts are ended by arrived().
bool waitFor(const std::function<bool()> &condition, bool poll = true)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (poll)
        poller.start(1);
    limit.start(60000);
    waiting = &loop;
    waitingFor = condition;
    loop.exec();
    waiting = nullptr;
    waitingFor = {};
    return condition();
}

struct Setup
{
    Setup()
    {
        url = startGateway(gateway, QStringLiteral(VX_TEST_GATEWAY),
                           { QStringLiteral("--port"), QStringLiteral("0"),
                             QStringLiteral("--account"), QStringLiteral("user:server"),
                             QStringLiteral("--account"), QStringLiteral("user2:server2"),
                             QStringLiteral("--push-route") });
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("1.0.0")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        client = signIn(QStringLiteral("server"), QStringLiteral("user"));
        bareClient = signIn(QStringLiteral("server2"), QStringLiteral("user2"));

        auto logger
            = std::make_shared<Logger>(Module::WS, dir.filePath(QStringLiteral("ws.log")), 0);
        store = std::make_shared<AppStore>(logger);
        provider = std::make_shared<WSConnectProvider>(store, client, context, logger);
        provider->addMessageHandler(ServerMessageType::COMMON, [this](const ServerMessage &) {
            providerBurst.arrive();
            arrived();
        });
        if (run(provider->connect()) != ConnectionResult::SUCCESSED)
            throw std::runtime_error("the provider does not connect");

        QUrl ws = url;
        ws.setScheme(QStringLiteral("ws"));
        ws.setPath(QStringLiteral("/ws"));
        QNetworkRequest request(ws);
        request.setRawHeader("Authorization", bareClient->accessToken().toUtf8());
        QObject::connect(&bare, &QWebSocket::textMessageReceived, [this](const QString &text) {
            if (text.startsWith(QLatin1String("CONNECTED")))
                bareConnected = true;
            else if (text.startsWith(QLatin1String("MESSAGE"))) {
                bareBurst.arrive();
                arrived();
            }
        });
        bare.open(request);
        if (!waitFor([this] { return bare.state() == QAbstractSocket::ConnectedState; }))
            throw std::runtime_error("the bare socket does not open");
        bare.sendTextMessage(QStringLiteral("CONNECT\naccept-version:1.2\nheart-beat:0,0\n"
                                            "Authorization:")
                             + bareClient->accessToken() + QStringLiteral("\n\n") + QChar(0));
        if (!waitFor([this] { return bareConnected; }))
            throw std::runtime_error("the bare socket gets no session");
        bare.sendTextMessage(QStringLiteral("SUBSCRIBE\nid:0\ndestination:\n\n") + QChar(0));
    }

    std::shared_ptr<BaseHttpClient> signIn(const QString &serverId, const QString &userId)
    {
        auto httpLogger = std::make_shared<Logger>(
            Module::HTTP, dir.filePath(QStringLiteral("http-") + userId + QStringLiteral(".log")),
            0);
        auto signedIn = std::make_shared<BaseHttpClient>(httpLogger, context, url);
        signedIn->auth({}, serverId, userId);
        if (run(signedIn->authorization()) != AuthResultType::AUTH)
            throw std::runtime_error("no authorization");
        return signedIn;
    }

    // Asks the gateway for the burst to that account's devices.
    void push(const std::shared_ptr<BaseHttpClient> &as)
    {
        QUrl endpoint = url;
        endpoint.setPath(QStringLiteral("/bench/push"));
        QNetworkRequest request(endpoint);
        request.setRawHeader("authorization", as->accessToken().toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = manager.post(
            request, QStringLiteral("{\"count\":%1,\"size\":%2}").arg(kCount).arg(kSize).toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

    ~Setup()
    {
        bare.abort();
        provider.reset();
        client.reset();
        bareClient.reset();
        gateway.terminate();
        if (!gateway.waitForFinished(5000))
            gateway.kill();
    }

    QTemporaryDir dir;
    QProcess gateway;
    QUrl url;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> client;
    std::shared_ptr<BaseHttpClient> bareClient;
    std::shared_ptr<AppStore> store;
    std::shared_ptr<WSConnectProvider> provider;
    QWebSocket bare;
    QNetworkAccessManager manager;
    bool bareConnected = false;
    Burst providerBurst;
    Burst bareBurst;
};

std::unique_ptr<Setup> instance;

Setup &setup()
{
    if (!instance)
        instance = std::make_unique<Setup>();
    return *instance;
}

void BM_BareWebSocket(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        const int target = s.bareBurst.received + kCount;
        s.bareBurst.push();
        s.push(s.bareClient);
        if (!waitFor([&] { return s.bareBurst.received >= target; }, false)) {
            state.SkipWithError("the frames did not all arrive");
            break;
        }
        state.SetIterationTime(s.bareBurst.seconds());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_WSConnectProvider(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        const int target = s.providerBurst.received + kCount;
        s.providerBurst.push();
        s.push(s.client);
        if (!waitFor([&] { return s.providerBurst.received >= target; }, false)) {
            state.SkipWithError("the messages did not all arrive");
            break;
        }
        state.SetIterationTime(s.providerBurst.seconds());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_BareWebSocket)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime();
BENCHMARK(BM_WSConnectProvider)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter)) {
        instance.reset();
        return 1;
    }
    const double bareEndToEnd = instance ? median(instance->bareBurst.pushToLast) : 0;
    const double providerEndToEnd = instance ? median(instance->providerBurst.pushToLast) : 0;
    instance.reset();
    const double bare = reporter.median("BM_BareWebSocket");
    const double provider = reporter.median("BM_WSConnectProvider");
    if (bare > 0 && provider > 0) {
        const double ratio = bare / provider;
        std::printf("BM_WSConnectProvider / BM_BareWebSocket (median throughput): %.3f%s\n", ratio,
                    ratio >= 0.8 ? "  target >= 0.80 met" : "  target >= 0.80 MISSED");
    }
    if (bareEndToEnd > 0 && providerEndToEnd > 0)
        std::printf("For comparison, from the push request to the last frame (the gateway's "
                    "building of the burst on both sides): bare %.1f ms, provider %.1f ms, "
                    "ratio %.3f\n",
                    bareEndToEnd * 1000, providerEndToEnd * 1000, bareEndToEnd / providerEndToEnd);
    benchmark::Shutdown();
    return 0;
}
