// 1,000 small authenticated JSON requests through BaseHttpClient against the test gateway on
// loopback, against the same 1,000 requests (same headers, same answers) sent by a bare
// QNetworkAccessManager in the same run. Target: the client's median time per batch is within
// 1.3 times the bare manager's (the ratio is printed after the table).

#include "median_reporter.h"
#include "run_task.h"
#include "test_gateway.h"

#include "app_context/app_context_holder.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;
using Json = nlohmann::ordered_json;

// Two benchmarks share one lazily built fixture holding an in-process gateway, an authorized
// client and a bare network manager. Each batch is a coroutine that sends its requests one after
// another and counts the good answers, and run() drives it to its end inside the timed loop. The
// bare batch borrows the client's access token, so the authorization has to succeed before either
// batch starts. main reads both medians back by benchmark name and prints their ratio.
constexpr int kRequests = 1000;

using vx::bench::run;

// One gateway and one authorized client for the whole run.
struct Setup
{
    Setup()
    {
        gateway.listen();
        gateway.model().addAccount(QStringLiteral("user"), QStringLiteral("server"));
        // clientBatch counts an answer as good when count is 42, so the two places have to change
        // together.
        gateway.route(
            "GET", QStringLiteral("/api/server/ping"), [](const gateway::GatewayRequest &) {
                return gateway::GatewayReply::ok(Json { { "id", "abc" }, { "count", 42 } });
            });
        auto logger
            = std::make_shared<Logger>(Module::HTTP, dir.path() + QStringLiteral("/http.log"), 0);
        auto context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("1.0.0")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        client = std::make_unique<BaseHttpClient>(logger, context, gateway.url());
        client->auth({}, QStringLiteral("server"), QStringLiteral("user"));
        if (run(client->authorization()) != AuthResultType::AUTH)
            throw std::runtime_error("no authorization");
        url = gateway.url();
        url.setPath(QStringLiteral("/api/server/ping"));
    }

    // Members are destroyed in reverse order: the client goes before the gateway it talks to, and
    // the directory with the log file goes last.
    QTemporaryDir dir;
    gateway::TestGateway gateway;
    std::unique_ptr<BaseHttpClient> client;
    QNetworkAccessManager manager;
    QUrl url;
};

Setup &setup()
{
    // Built on the first call, which both benchmarks make before their timed loop, so starting the
    // gateway and authorizing stay out of the times.
    static Setup instance;
    return instance;
}

QCoro::Task<int> clientBatch(BaseHttpClient *client)
{
    int ok = 0;
    for (int i = 0; i < kRequests; ++i) {
        Json data = co_await client->processAuthenticatedRequest<Json>(HttpRequestType::GET,
                                                                       QStringLiteral("ping"));
        // An answer without count is not tallied as a failure: the lookup yields null and get<int>
        // throws, which ends the batch.
        ok += data["count"].get<int>() == 42 ? 1 : 0;
    }
    co_return ok;
}

// url and token are taken by value because the coroutine suspends: the copies live in its frame,
// while a reference to the caller's temporary token could dangle.
QCoro::Task<int> bareBatch(QNetworkAccessManager *manager, QUrl url, QByteArray token)
{
    int ok = 0;
    for (int i = 0; i < kRequests; ++i) {
        QNetworkRequest request(url);
        request.setRawHeader("authorization", token);
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("content-type", "application/json");
        request.setRawHeader("content-encoding", "UTF-8");
        QNetworkReply *reply = manager->get(request);
        co_await reply;
        const QByteArray body = reply->readAll();
        // The body is not parsed here, whereas the client hands back parsed JSON, so the ratio
        // includes the client's parsing.
        ok += reply->error() == QNetworkReply::NoError && !body.isEmpty() ? 1 : 0;
        // Without this the replies would pile up as children of the manager; deletion is deferred
        // because the coroutine may have been resumed from the reply's own signal.
        reply->deleteLater();
    }
    co_return ok;
}

void BM_BareNetworkAccessManager(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        const int ok = run(bareBatch(&s.manager, s.url, s.client->accessToken().toUtf8()));
        if (ok != kRequests)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_BaseHttpClient(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        const int ok = run(clientBatch(s.client.get()));
        if (ok != kRequests)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// Real time is what counts, as CPU time would leave out the waiting for the network.
BENCHMARK(BM_BareNetworkAccessManager)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->UseRealTime();
BENCHMARK(BM_BaseHttpClient)->Unit(benchmark::kMillisecond)->Repetitions(9)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter)) {
        return 1;
    }
    const double bare = reporter.median("BM_BareNetworkAccessManager");
    const double client = reporter.median("BM_BaseHttpClient");
    // Both medians must be above zero for the division; 120 ms against 100 ms prints 1.200 and
    // meets the target.
    if (bare > 0 && client > 0) {
        const double ratio = client / bare;
        std::printf("BM_BaseHttpClient / BM_BareNetworkAccessManager (median times): %.3f%s\n",
                    ratio, ratio <= 1.3 ? "  target <= 1.30 met" : "  target <= 1.30 MISSED");
    }
    benchmark::Shutdown();
    // A missed target shows in the printed line alone; the exit code stays 0.
    return 0;
}
