/*
 * Tests the way from a network state to the handler that runs for it. A source turns reachability
 * and medium into a ConnectivityKind and emits it; the observer remembers the last kind and runs
 * the subscribed handler from the event loop, one after another. Most tests drive the observer
 * through a fake source, while others use NetworkInformationSource with a loader that finds no
 * backend. Reports and handlers need the event loop, so a test has to process events before it
 * looks at results, and waits inside handlers run on the fake clock.
 */
#include "context/inet_connection_observer.h"
#include "fake_clock.h"
#include "log_file_reader.h"
#include "modules/service_registry.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "test_util.h"
#include "utils/async_event.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace vx {
namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

// Lets a test play the network: report emits whatever kind it is given, repeats included, with no
// filtering of its own.
class FakeConnectivitySource : public ConnectivitySource
{
public:
    void report(ConnectivityKind kind) { Q_EMIT changed(kind); }
};

// Runs queued events until `condition` holds or a second of real time has passed.
bool processUntil(const std::function<bool()> &condition)
{
    // Real time is measured here, not the fake clock, so the limit still works when nobody
    // advances the fake one.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so the result is true if the last round met the condition
    // and false after a timeout. The condition runs many times and should have no side effects.
    return condition();
}

// For checks that something did not happen, where there is no condition to wait for. Several
// rounds are run because work done in one may queue more for the next.
void processPending()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Waits for `delay` of the fake clock; the timer dies with `owner` at the latest.
QCoro::Task<> sleep(std::chrono::milliseconds delay, QObject *owner)
{
    // Shared between this coroutine and the timer's callback, so the event stays valid for
    // whichever of them lasts longer.
    auto done = std::make_shared<AsyncEvent>();
    Clock::instance().singleShot(delay, owner, [done] { done->complete(); });
    co_await *done;
}

// What the start-up action's none handler does: disconnect, and try again 3 s later.
QCoro::Task<> disconnectAndRestart(QStringList *ran, QObject *timers)
{
    *ran << QStringLiteral("none: disconnect");
    // This suspends the handler, so the observer sees a task that has not ended until the fake
    // clock has moved 3 s.
    co_await sleep(3s, timers);
    *ran << QStringLiteral("none: restart");
}

// The name is taken by value because a coroutine keeps its parameters in its own frame, where a
// reference to a caller's temporary could dangle.
QCoro::Task<> record(QStringList *ran, QString name)
{
    *ran << name;
    // Makes the function a coroutine, so that it returns a task although it never waits.
    co_return;
}

// Joins a fake source, a logger writing to a temporary directory and the observer under test.
// Handlers append their names to ran, so its content shows both which handlers ran and in what
// order.
class ConnectivityTest : public ::testing::Test
{
protected:
    ConnectivityTest()
        : factory(std::make_shared<LoggerFactory>(dir.path()))
        , logger(factory->getLogger(Module::COMMON))
    {
        auto fake = std::make_unique<FakeConnectivitySource>();
        // The raw pointer is taken before ownership moves into the observer; afterwards the tests
        // have no other way to make the source report. It must not be used once the observer is
        // gone.
        source = fake.get();
        observer = std::make_unique<InetConnectionObserver>(std::move(fake), logger);
    }
    // The log level is global to the process, and one test changes it, so it is put back here for
    // the tests that follow.
    ~ConnectivityTest() override { Logger::setGlobalLevel(LogLevel::error); }

    // A handler that records `name` when it runs.
    ConnectivityHandler recorder(QString name)
    {
        // A plain function without a task. Other tests subscribe coroutines, so the observer has
        // to take both forms.
        return [this, name] {
            ran << name;
        };
    }
    void subscribeAll()
    {
        observer->subscribe(recorder(QStringLiteral("none")),
                            { .onEthernet = recorder(QStringLiteral("ethernet")),
                              .onMobile = recorder(QStringLiteral("mobile")),
                              .onWifi = recorder(QStringLiteral("wifi")) });
    }
    QStringList logLines() const { return test::plainLogLines(logger->filePath()); }

    // Members are destroyed in reverse order, so the clock, being first, outlives the timers and
    // the observer.
    test::FakeClock clock;
    // Owns the test's timers, which must not outlive the clock.
    QObject timers;
    // Declared before the factory because the constructor passes its path on, and removed only
    // after the loggers are gone.
    QTemporaryDir dir;
    std::shared_ptr<LoggerFactory> factory;
    std::shared_ptr<Logger> logger;
    FakeConnectivitySource *source = nullptr;
    std::unique_ptr<InetConnectionObserver> observer;
    QStringList ran;
};

TEST_F(ConnectivityTest, EachKindRunsItsHandlers)
{
    const struct
    {
        ConnectivityKind kind;
        // Null for a kind that has no handler of its own.
        const char *handler;
    } cases[] = {
        { ConnectivityKind::wifi, "wifi" },       { ConnectivityKind::ethernet, "ethernet" },
        { ConnectivityKind::mobile, "mobile" },   { ConnectivityKind::none, "none" },
        { ConnectivityKind::bluetooth, nullptr }, { ConnectivityKind::vpn, nullptr },
        { ConnectivityKind::other, nullptr },
    };
    subscribeAll();
    for (const auto &c : cases) {
        ran.clear();
        source->report(c.kind);
        processPending();
        EXPECT_EQ(ran, c.handler ? QStringList { QString::fromLatin1(c.handler) } : QStringList())
            << enumName(c.kind);
        // The last kind is kept even when no handler ran, as for bluetooth, vpn and other.
        EXPECT_EQ(observer->lastKind(), c.kind);
    }
}

TEST_F(ConnectivityTest, SubscribeReplacesGivenHandlersAndKeepsAbsentOnes)
{
    subscribeAll();
    // Only onWifi is named, so the ethernet and mobile handlers are empty here. Empty means keep
    // the earlier one, not remove it; the none handler is a required argument and is always
    // replaced.
    observer->subscribe(recorder(QStringLiteral("none again")),
                        { .onWifi = recorder(QStringLiteral("wifi again")) });
    // All four are reported before any event is processed, so the expected list also shows that
    // changes are handled in the order they came.
    for (ConnectivityKind kind : { ConnectivityKind::none, ConnectivityKind::wifi,
                                   ConnectivityKind::ethernet, ConnectivityKind::mobile })
        source->report(kind);
    processPending();
    EXPECT_EQ(ran,
              (QStringList { QStringLiteral("none again"), QStringLiteral("wifi again"),
                             QStringLiteral("ethernet"), QStringLiteral("mobile") }));
}

TEST_F(ConnectivityTest, ChangeWithoutHandlersIsNotReplayed)
{
    // Nobody has subscribed yet. Events are processed before subscribing, so this change is
    // finished with and not still waiting in the queue.
    source->report(ConnectivityKind::wifi);
    processPending();
    subscribeAll();
    processPending();
    EXPECT_TRUE(ran.isEmpty()) << "an earlier change does not run a later handler";
    // The same kind as before still runs the handler: the observer does not drop repeats, that is
    // done by the sources.
    source->report(ConnectivityKind::wifi);
    processPending();
    EXPECT_EQ(ran, QStringList { QStringLiteral("wifi") });
}

// Losing and regaining the network quickly: the none handler, with its restart 3 s later, ends
// before the Wi-Fi handler starts.
TEST_F(ConnectivityTest, HandlersOfOneChangeEndBeforeTheNextStart)
{
    observer->subscribe([this] { return disconnectAndRestart(&ran, &timers); }, { .onWifi = [this] {
                            return record(&ran, QStringLiteral("wifi"));
                        } });
    // Both changes arrive before the none handler can end, so the second has to wait for it.
    source->report(ConnectivityKind::none);
    source->report(ConnectivityKind::wifi);
    processPending();
    EXPECT_EQ(ran, QStringList { QStringLiteral("none: disconnect") });
    // One millisecond short of the 3 s wait. The next step of 1 ms makes it 3000 ms and lets the
    // handler go on.
    clock.advance(2999ms);
    processPending();
    EXPECT_EQ(ran.size(), 1) << "still waiting for the restart";
    clock.advance(1ms);
    // The size is asserted before the list is compared, since resuming the first handler and
    // starting the second may take several rounds of the event loop.
    ASSERT_TRUE(processUntil([this] { return ran.size() == 3; })) << ran.join(u',').toStdString();
    EXPECT_EQ(ran,
              (QStringList { QStringLiteral("none: disconnect"), QStringLiteral("none: restart"),
                             QStringLiteral("wifi") }));
}

TEST_F(ConnectivityTest, FailingHandlerIsLoggedAndTheNextChangeStillRuns)
{
    // The exception leaves a plain function. It must neither reach the event loop nor block the
    // queue, which the Wi-Fi report right behind it shows.
    observer->subscribe([]() { throw std::runtime_error("no socket"); },
                        { .onWifi = recorder(QStringLiteral("wifi")) });
    source->report(ConnectivityKind::none);
    source->report(ConnectivityKind::wifi);
    ASSERT_TRUE(processUntil([this] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList { QStringLiteral("wifi") });
    EXPECT_TRUE(logLines().join(u'\n').contains(
        QStringLiteral("Connectivity handler initAction of none failed")));
}

TEST(NetworkInformation, KindOfReachabilityAndMedium)
{
    const struct
    {
        Reachability reachability;
        Medium medium;
        ConnectivityKind kind;
    } cases[] = {
        { Reachability::Online, Medium::WiFi, ConnectivityKind::wifi },
        { Reachability::Online, Medium::Ethernet, ConnectivityKind::ethernet },
        { Reachability::Online, Medium::Cellular, ConnectivityKind::mobile },
        { Reachability::Online, Medium::Bluetooth, ConnectivityKind::bluetooth },
        { Reachability::Online, Medium::Unknown, ConnectivityKind::other },
        // Only a disconnected machine is offline, whatever the medium says.
        { Reachability::Disconnected, Medium::WiFi, ConnectivityKind::none },
        { Reachability::Disconnected, Medium::Unknown, ConnectivityKind::none },
        // A local or site network counts by its medium; an unknown reachability is not offline.
        { Reachability::Local, Medium::Ethernet, ConnectivityKind::ethernet },
        { Reachability::Site, Medium::WiFi, ConnectivityKind::wifi },
        { Reachability::Unknown, Medium::Unknown, ConnectivityKind::other },
        { Reachability::Unknown, Medium::Ethernet, ConnectivityKind::ethernet },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(connectivityKindOf(c.reachability, c.medium), c.kind)
            << int(c.reachability) << "/" << int(c.medium);
    }
}

TEST_F(ConnectivityTest, WithoutBackendOnlineWithUnknownMediumIsReportedOnceAndLogged)
{
    // Lets warnings into the log file, which is searched for the message at the end.
    Logger::setGlobalLevel(LogLevel::warning);
    // A loader that returns null stands for a machine on which no backend can be loaded.
    NetworkInformationSource headless(logger, [] { return nullptr; });
    EXPECT_FALSE(headless.hasBackend());
    QList<ConnectivityKind> reports;
    // Connecting after construction is early enough only because the first report is queued; one
    // emitted from the constructor would be lost.
    QObject::connect(&headless, &ConnectivitySource::changed,
                     [&reports](ConnectivityKind kind) { reports << kind; });
    EXPECT_TRUE(reports.isEmpty()) << "reported from the event loop, after the connection";
    processPending();
    EXPECT_EQ(reports, QList<ConnectivityKind> { ConnectivityKind::other });
    processPending();
    EXPECT_EQ(reports.size(), 1) << "once";
    EXPECT_TRUE(logLines().join(u'\n').contains(QStringLiteral(
        "No network information backend: connectivity is taken as online, medium unknown")));
}

TEST_F(ConnectivityTest, HeadlessObserverNeverRunsTheOfflineHandler)
{
    auto headless = std::make_unique<NetworkInformationSource>(logger, [] { return nullptr; });
    InetConnectionObserver onHeadless(std::move(headless), logger);
    onHeadless.subscribe(recorder(QStringLiteral("none")),
                         { .onWifi = recorder(QStringLiteral("wifi")) });
    // Waiting for lastKind proves that the first report did arrive, so the empty list below means
    // that no handler was run for it, not that nothing has happened yet.
    ASSERT_TRUE(processUntil([&onHeadless] { return onHeadless.lastKind().has_value(); }));
    EXPECT_EQ(onHeadless.lastKind(), ConnectivityKind::other);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(ConnectivityTest, SourceReportsOnlyChangesOfTheKind)
{
    NetworkInformationSource headless(logger, [] { return nullptr; });
    QList<ConnectivityKind> reports;
    QObject::connect(&headless, &ConnectivitySource::changed,
                     [&reports](ConnectivityKind kind) { reports << kind; });
    // Takes the first queued report, other, out of the way before the calls below.
    processPending();
    // Reachability and medium change one signal at a time.
    headless.report(Reachability::Online, Medium::WiFi);
    // The same pair gives the same kind, so nothing is emitted.
    headless.report(Reachability::Online, Medium::WiFi);
    headless.report(Reachability::Disconnected, Medium::WiFi);
    // The medium changed but the kind is still none, so this is silent too.
    headless.report(Reachability::Disconnected, Medium::Unknown);
    // Coming back online with the medium not yet known is a kind of its own: other is reported
    // first, then ethernet once the medium follows.
    headless.report(Reachability::Online, Medium::Unknown);
    headless.report(Reachability::Online, Medium::Ethernet);
    // Six calls plus the first queued report give five entries, because two calls did not change
    // the kind. No events are processed in between, so report emits directly.
    EXPECT_EQ(reports,
              (QList<ConnectivityKind> { ConnectivityKind::other, ConnectivityKind::wifi,
                                         ConnectivityKind::none, ConnectivityKind::other,
                                         ConnectivityKind::ethernet }));
}

// NetworkManager's backend first; the kernel's tables only where it can't load; any other backend
// (or none) last.
TEST_F(ConnectivityTest, NetworkManagerIsAskedFirstAndTheKernelOnlyWithoutIt)
{
    QStringList asked;
    const auto kernel = [&asked](std::shared_ptr<Logger>) -> std::unique_ptr<ConnectivitySource> {
        asked << QStringLiteral("kernel");
        return std::make_unique<FakeConnectivitySource>();
    };
    const auto noKernel = [&asked](std::shared_ptr<Logger>) -> std::unique_ptr<ConnectivitySource> {
        asked << QStringLiteral("kernel");
        return nullptr;
    };
    // Builds a loader that notes its name and fails. The inner function copies the name, as it is
    // called after this one has returned.
    const auto missing = [&asked](QString name) -> NetworkInformationSource::BackendLoader {
        return [&asked, name]() -> QNetworkInformation * {
            asked << name;
            return nullptr;
        };
    };

    auto fromKernel = makeConnectivitySource(
        logger, { .networkManager = missing(QStringLiteral("nm")), .kernel = kernel });
    EXPECT_TRUE(dynamic_cast<FakeConnectivitySource *>(fromKernel.get()));
    EXPECT_EQ(asked, QStringList({ QStringLiteral("nm"), QStringLiteral("kernel") }));

    asked.clear();
    auto fromNothing = makeConnectivitySource(logger,
                                              { .networkManager = missing(QStringLiteral("nm")),
                                                .kernel = noKernel,
                                                .other = missing(QStringLiteral("other")) });
    // With nothing to load the result is still a source, not null: a NetworkInformationSource
    // without a backend, which reports other.
    const auto *headless = dynamic_cast<NetworkInformationSource *>(fromNothing.get());
    ASSERT_TRUE(headless);
    EXPECT_FALSE(headless->hasBackend());
    EXPECT_EQ(
        asked,
        QStringList({ QStringLiteral("nm"), QStringLiteral("kernel"), QStringLiteral("other") }));

    // A backend that loads (GLib's stands in for NetworkManager's, which needs its service on
    // the system bus): the kernel is not asked.
    if (!QNetworkInformation::loadBackendByName(u"glib"))
        GTEST_SKIP() << "no network information backend loads here";
    asked.clear();
    // This loader does not note its name, so the list stays empty unless the kernel is asked.
    auto fromBackend = makeConnectivitySource(
        logger,
        { .networkManager = [] { return QNetworkInformation::instance(); }, .kernel = kernel });
    const auto *networkManager = dynamic_cast<NetworkInformationSource *>(fromBackend.get());
    ASSERT_TRUE(networkManager);
    EXPECT_TRUE(networkManager->hasBackend());
    EXPECT_TRUE(asked.isEmpty());
}

// The registry's factory on this machine: with its backend or without one, a first report comes.
TEST(InetConnectionObserver, RegistryFactoryReportsTheMachinesConnectivity)
{
    QTemporaryDir dir;
    auto &registry = ServiceRegistry::instance();
    // The registry is shared by the whole process. It is emptied before the test so that leftovers
    // can't interfere, and again at the end so that the logger factory for this temporary
    // directory does not stay registered.
    registry.reset();
    registry.registerSingleton(std::make_shared<LoggerFactory>(dir.path()));
    auto observer = test::await(InetConnectionObserver::init());
    // Only the presence of a kind is checked, since which one it is depends on the machine running
    // the test.
    EXPECT_TRUE(processUntil([&observer] { return observer->lastKind().has_value(); }));
    registry.reset();
}

} // namespace
} // namespace vx
