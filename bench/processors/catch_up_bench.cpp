// The catch-up of 5,000 person messages that waited on the service (the test gateway, its own
// process): fetch, merge with the buffer table, one batch receipt, decrypt, store, and the
// synchronisation of the state, through the message processor factory on a real database. Each
// repetition's messages carry the same creation dates as the last one's, so the history stored
// before lies within its start date: the fifth catch-up ends with 25,000 rows in the chat.
// Targets, printed after the table: at least 1,000 messages per second (median), and the longest
// gap of a 10 ms timer during a catch-up at most 50 ms (median and worst of the repetitions).
// Each repetition prints its longest gap beside that of the idle loop over as long a time, the
// machine's own share. With VX_TRACE_GAPS set, every gap above 30 ms is printed with its time
// and the logs (at level info) are copied into the directory it names.

#include "median_reporter.h"
#include "recording_services.h"

#include "actions/messages/message_resend_queue.h"
#include "app/realtime_services.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "db/dao/contact_dao.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "model/dto/contact_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/vantrelux_crypto_utils.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/ws_connect_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace vx;

// Times whole catch-ups through the message processor factory and measures at the same time how
// long the event loop is held up. A lazily built fixture starts the gateway process, registers the
// services, stores the sender's contact with its key and authorizes the client. Each repetition
// then disconnects, queues a batch on the gateway and runs communicate() under a ticking timer,
// followed by an idle loop of the same length. The gaps collect in two vectors beside the
// reporter, and main prints both kinds of result after taking the fixture down.
constexpr int kCount = 5000;

// Drives a task to its end from ordinary code: the inner coroutine stores the value or the
// exception, sets done and quits a local event loop, after which the value is returned or the
// exception thrown again in the caller.
template<typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    // Everything comes in as a parameter and nothing as a capture: parameters are kept in the
    // coroutine's frame, while captures would stay in the lambda object. The pointers lead to
    // locals of run(), which waits below for the task.
    auto body = [](QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                   bool *done, QEventLoop *loop) -> QCoro::Task<> {
        try {
            result->emplace(co_await std::move(task));
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
        loop->quit();
    };
    body(std::move(task), &result, &error, &done, &loop);
    // A task that finishes without suspending has already called quit() on a loop that was not
    // running, which has no effect, so entering exec() now would wait for a quit that never comes.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    // The optional is filled here: a failed task leaves it empty, but its exception has been
    // rethrown above.
    return std::move(*result);
}

// run() keeps its result in a std::optional, which cannot hold void, so the task is wrapped in one
// that yields true. Exceptions still pass through.
void runVoid(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    run(wrapped(std::move(task)));
}

// Asks the condition every millisecond for at most 120 seconds while events go on being handled,
// and returns whether it holds at the end.
bool waitFor(const std::function<bool()> &condition)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start(1);
    limit.start(120000);
    loop.exec();
    // Asked once more because the loop ends the same way for a met condition and for the time
    // limit.
    return condition();
}

struct Setup
{
    Setup()
    {
        // Port 0 lets the system pick a free port, so the address has to be read from what the
        // gateway prints.
        gateway.setProgram(QStringLiteral(VX_TEST_GATEWAY));
        gateway.setArguments({ QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--account"), QStringLiteral("user:server"),
                               QStringLiteral("--push-route") });
        gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gateway.start();
        if (!gateway.waitForStarted(10000))
            throw std::runtime_error("the test gateway does not start");
        QByteArray said;
        static const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:\\d+"));
        QRegularExpressionMatch match;
        // The output may arrive in pieces, so it is gathered and searched again after each one.
        // The 10 second limit applies to each wait, not to the loop as a whole.
        while (!(match = address.match(QString::fromUtf8(said))).hasMatch()) {
            if (!gateway.waitForReadyRead(10000))
                throw std::runtime_error("the test gateway tells no address");
            said += gateway.readAllStandardOutput();
        }
        url = QUrl(match.captured());
        // Set before the services are built, so that whatever looks up HOME in this process from
        // here on finds the temporary directory and not the user's own.
        qputenv("HOME", dir.path().toLocal8Bit());

        auto &registry = ServiceRegistry::instance();
        const QString data = dir.path() + QStringLiteral("/Vantrelux");
        QDir().mkpath(data);
        auto loggers = LoggerFactory::create(data);
        registry.registerSingleton(loggers);
        registry.registerSingleton(run(DBProvider::init()));
        store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
        registry.registerSingleton(store);
        UserState own;
        // The same id stands in the gateway's account argument, user:server, and in the auth()
        // call below; change them together.
        own.serverId = QStringLiteral("server");
        store->dispatch(SetUserReducer({ .user = own }));
        auto context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        AppDirectoriesPaths paths;
        paths.downloadsPath = dir.path() + QStringLiteral("/Downloads");
        paths.databasePath = data;
        paths.cachePath = data + QStringLiteral("/cache");
        paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
        context->setSystemPaths(paths);
        // The context receives a plain pointer into the store, so the store has to live for as
        // long as the context uses it.
        context->setStateSource(&store->contextStateSource());
        registry.registerSingleton(context);
        registry.registerSingleton(std::make_shared<LocalizationManager>());
        // As the program binds them: the synchronisation of the state runs to its end.
        registry.registerSingleton<SoundEngine>(makeSoundEngine());
        registry.registerSingleton<NotificationsBridge>(makeNotificationsBridge());
        // No call comes in: a manager that only remembers.
        registry.registerSingleton<CallManager>(std::make_shared<test::RecordingCallManager>());
        registry.registerSingleton<RealtimeStateActions>(
            std::make_shared<DispatchingRealtimeStateActions>());

        // One key and one encrypted text serve all the messages: the text is encrypted once here,
        // and the key is saved with the contact, where the decryption of each message can find it.
        const QString key = VantreluxCryptoUtils::generateKey();
        content = VantreluxCryptoUtils::encryptMessage(
            QStringLiteral("A message of a usual length, about sixty characters long."), key);
        // The contact named peer is the sender of the queued messages. It goes into the database
        // and then, built from the same row, into the store, so the two agree.
        ContactDO row;
        row.serverId = QStringLiteral("peer");
        row.alias = QStringLiteral("peer");
        row.type = enumText(ContactType::PERSON);
        row.color = QStringLiteral("4278190080");
        row.setOption(QStringLiteral("key"), key.toStdString());
        run(ContactDAO().insert(row));
        store->dispatch(AddContactReducer({ .contact = ContactState::fromModel(row) }));

        http = std::make_shared<BaseHttpClient>(loggers->getLogger(Module::HTTP), context, url);
        http->auth({}, QStringLiteral("server"), QStringLiteral("user"));
        // Has to succeed before the first batch is queued, because queueMessages() sends this
        // client's access token.
        if (run(http->authorization()) != AuthResultType::AUTH)
            throw std::runtime_error("no authorization");
        registry.registerSingleton(http);
        connection = run(WSConnectProvider::init());
        registry.registerSingleton(connection);
        const std::weak_ptr<AppStore> weak = store;
        // Not the connection's starter: nothing reconnects between the repetitions.
        MessageProcessorFactory::Services services {
            .processors = ProcessorServices::fromRegistry(),
            .http = http,
            .connection = connection,
            .resendQueue = std::make_shared<MessageResendQueue>([weak] { return false; }),
            .stateActions = registry.get<RealtimeStateActions>(),
        };
        factory = std::make_shared<MessageProcessorFactory>(std::move(services));
        factory->init();
        if (qEnvironmentVariableIsSet("VX_TRACE_GAPS"))
            Logger::setGlobalLevel(LogLevel::info);
    }

    // Queues the messages on the gateway while the client is off.
    void queueMessages()
    {
        // Disconnecting comes first, so that the messages wait on the gateway instead of reaching
        // a live connection.
        connection->disconnect();
        // BM_CatchUp takes CONNECTED as the sign of success; a status left over from the last
        // repetition would make a failed catch-up look like a good one.
        store->dispatch(SetConnectionStatusReducer({ .status = ConnectionStatus::DISCONNECTED }));
        QUrl endpoint = url;
        endpoint.setPath(QStringLiteral("/bench/queue"));
        QNetworkRequest request(endpoint);
        request.setRawHeader("authorization", http->accessToken().toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The JSON is put together without escaping, which relies on the encrypted text holding no
        // quote or backslash.
        const QByteArray body = QByteArray("{\"count\":") + QByteArray::number(kCount) + ","
            + "\"sender\":\"peer\",\"content\":\"" + content.toUtf8() + "\"}";
        QNetworkReply *reply = manager.post(request, body);
        bool done = false;
        // The reply is still emitting its signal here, so it is deleted later from the event loop
        // and not at once.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &done] {
            done = true;
            reply->deleteLater();
        });
        if (!waitFor([&] { return done; }))
            throw std::runtime_error("the gateway queued nothing");
    }

    ~Setup()
    {
        // The logs are copied first, since the temporary directory is removed with the members,
        // after this body has run.
        if (qEnvironmentVariableIsSet("VX_TRACE_GAPS")) {
            const QString logs = dir.path() + QStringLiteral("/Vantrelux/logs");
            for (const QString &name : QDir(logs).entryList(QDir::Files))
                QFile::copy(logs + QLatin1Char('/') + name,
                            qEnvironmentVariable("VX_TRACE_GAPS") + QLatin1Char('/') + name);
        }
        // The client side closes before the gateway is stopped, and the factory is released before
        // the connection it was given. The gateway gets five seconds to end by itself before it is
        // killed.
        connection->disconnect();
        factory.reset();
        connection.reset();
        gateway.terminate();
        if (!gateway.waitForFinished(5000))
            gateway.kill();
    }

    QTemporaryDir dir;
    QProcess gateway;
    QUrl url;
    QString content;
    std::shared_ptr<AppStore> store;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<WSConnectProvider> connection;
    std::shared_ptr<MessageProcessorFactory> factory;
    QNetworkAccessManager manager;
};

// A pointer and not a function's static, so that main can destroy the fixture while the
// application object still exists.
std::unique_ptr<Setup> instance;
// Both vectors get one entry per successful repetition, so equal indexes belong to the same
// repetition.
std::vector<double> longestGaps;
std::vector<double> idleGaps;

// The longest time between two ticks of a 10 ms timer while `work` runs on the event loop.
qint64 longestGapWhile(const std::function<void()> &work)
{
    // The work has to run an event loop on this thread, as nested loops in run() do; otherwise the
    // timer never ticks and the whole duration counts as one gap.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the last tick and starts the next interval in
        // one step, so no time is lost between two gaps.
        const qint64 gap = sinceTick.restart();
        if (gap > 30 && qEnvironmentVariableIsSet("VX_TRACE_GAPS"))
            std::fprintf(
                stderr, "gap %lld ms ending %s\n", (long long)gap,
                qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"))));
        longest = std::max(longest, gap);
    });
    sinceTick.start();
    ticks.start(10);
    work();
    ticks.stop();
    // The stretch since the last tick counts too: if the work blocks for its final 80 ms, no tick
    // reports it, but elapsed() does.
    return std::max(longest, sinceTick.elapsed());
}

// The same over an idle loop for `milliseconds`.
qint64 longestIdleGap(qint64 milliseconds)
{
    return longestGapWhile([milliseconds] {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(milliseconds), &loop, &QEventLoop::quit);
        loop.exec();
    });
}

Setup &setup()
{
    // If the constructor throws, instance stays empty and the exception travels through the
    // benchmark run to the handler in main.
    if (!instance)
        instance = std::make_unique<Setup>();
    return *instance;
}

void BM_CatchUp(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        // Filling the gateway's queue is preparation and stays out of the measured time.
        state.PauseTiming();
        s.queueMessages();
        state.ResumeTiming();
        QElapsedTimer took;
        took.start();
        const qint64 longest = longestGapWhile([&s] { runVoid(s.factory->communicate()); });
        // Taken right after the work, because it also sets the length of the idle comparison: a
        // catch-up of 3,000 ms is set against 3,000 ms of idle loop.
        const qint64 elapsed = took.elapsed();
        // That communicate() returned is not enough; the store must also say connected. A failed
        // repetition leaves the loop before its gaps are recorded.
        if (s.store->state().common.connectionStatus != ConnectionStatus::CONNECTED) {
            state.SkipWithError("the catch-up did not end connected");
            break;
        }
        state.PauseTiming();
        const qint64 idle = longestIdleGap(elapsed);
        // The timer has to run again before the loop comes round, since the library stops it
        // itself at the end and expects it to be running.
        state.ResumeTiming();
        longestGaps.push_back(double(longest));
        idleGaps.push_back(double(idle));
        std::printf("Repetition %zu: longest gap %lld ms (idle loop: %lld ms)\n",
                    longestGaps.size(), (long long)longest, (long long)idle);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// One iteration per repetition makes each reported time a single catch-up; left to itself the
// library would choose the number of iterations.
BENCHMARK(BM_CatchUp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // The fixture is taken down on this path as well, so that the gateway process is stopped
        // before main returns.
        instance.reset();
        return 1;
    }
    // Must happen before the application object goes out of scope, as the fixture holds a process,
    // a network manager and a connection that work with it.
    instance.reset();
    const double milliseconds = reporter.median("BM_CatchUp");
    if (milliseconds > 0) {
        // The median is in milliseconds: 4,000 ms for 5,000 messages gives 1,250 messages per
        // second, which meets the target.
        const double perSecond = kCount / (milliseconds / 1000.0);
        std::printf("Catch-up of %d messages (median): %.0f messages/s%s\n", kCount, perSecond,
                    perSecond >= 1000 ? "  target >= 1000 met" : "  target >= 1000 MISSED");
    }
    if (!longestGaps.empty()) {
        const double median = vx::bench::median(longestGaps);
        // The verdict rests on the worst repetition, not the median: gaps of 20, 20, 20, 20 and 60
        // ms have a median of 20 and still miss the target.
        const double worst = *std::max_element(longestGaps.begin(), longestGaps.end());
        std::printf("Longest gap of a 10 ms timer: median %.0f ms, worst %.0f ms (idle loop: "
                    "median %.0f ms)%s\n",
                    median, worst, vx::bench::median(idleGaps),
                    worst <= 50 ? "  target <= 50 ms met" : "  target <= 50 ms MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
