/*
 * Builds a signed-in realtime client inside the test process, and further peers on request, each
 * with its own store and connection provider. A fake starter takes the place of the program's
 * start-up: it counts the calls, connects if told to and puts the outcome into the store. Changes
 * of the main store's connection status are collected as text for tests to compare. Time moves
 * only as the tests advance the clock, with the event loop pumped in between.
 */
#include "realtime_fixture.h"

#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "system/logger.h"

namespace vx::test {

namespace {

// The shared pointers are taken by value so that they outlive the wait. The starter is a plain
// pointer and must still exist when connect() ends. The connection may drop before this resumes,
// hence the second check before CONNECTED is set.
QCoro::Task<> connectAndCatchUp(std::shared_ptr<WSConnectProvider> provider,
                                std::shared_ptr<AppStore> store, FakeStarter *starter)
{
    const ConnectionResult result = co_await provider->connect();
    starter->results.append(result);
    if (result == ConnectionResult::SUCCESSED && provider->isConnected())
        store->dispatch(SetConnectionStatusReducer({ .status = ConnectionStatus::CONNECTED }));
}

} // namespace

void FakeStarter::startCommunication()
{
    ++starts;
    const std::shared_ptr<WSConnectProvider> p = provider.lock();
    const std::shared_ptr<AppStore> s = store.lock();
    if (!connects || !p || !s || s->state().common.connectionStatus == ConnectionStatus::CONNECTED)
        return;
    // Not awaited: the call returns at once, and the outcome shows later in results and in the
    // store's status.
    connectAndCatchUp(p, s, this);
}

void RealtimeTest::SetUp()
{
    ApiTest::SetUp();
    Logger::setGlobalLevel(LogLevel::verbose);
    store = std::make_shared<AppStore>(logger);
    UserState own;
    own.serverId = kServerId;
    store->dispatch(SetUserReducer({ .user = own }));
    // The signal also comes for changes that leave the status alone, so a repeated value is
    // skipped.
    QObject::connect(store.get(), &AppStore::stateChanged, store.get(), [this] {
        const QString now = enumText(status());
        if (statuses.isEmpty() || statuses.last() != now)
            statuses << now;
    });
    // The slot sees only later changes. This first entry also keeps the list from being empty,
    // which takeStatuses() relies on.
    statuses << enumText(status());
    provider = makeProvider(client.get(), store);
    starter = std::make_shared<FakeStarter>();
    starter->provider = provider;
    starter->store = store;
    provider->setCommunicationStarter(starter);
    takeStatuses();
}

void RealtimeTest::TearDown()
{
    // The provider goes first, and the loop runs briefly while the base fixture's objects still
    // exist.
    provider.reset();
    pumpFor(20ms);
    ApiTest::TearDown();
}

std::shared_ptr<WSConnectProvider> RealtimeTest::makeProvider(BaseHttpClient *http,
                                                              std::shared_ptr<AppStore> own)
{
    // The empty deleter means the provider does not own the HTTP client, so the caller must keep
    // it alive longer.
    return std::make_shared<WSConnectProvider>(
        std::move(own), std::shared_ptr<BaseHttpClient>(http, [](BaseHttpClient *) {}), context,
        logger);
}

RealtimeTest::Peer RealtimeTest::makePeer(const QString &serverId, const QString &userId)
{
    Peer peer;
    peer.client = signIn(serverId, userId);
    peer.store = std::make_shared<AppStore>(logger);
    UserState own;
    own.serverId = serverId;
    peer.store->dispatch(SetUserReducer({ .user = own }));
    peer.provider = makeProvider(peer.client.get(), peer.store);
    peer.starter = std::make_shared<FakeStarter>();
    peer.starter->provider = peer.provider;
    peer.starter->store = peer.store;
    peer.provider->setCommunicationStarter(peer.starter);
    return peer;
}

void RealtimeTest::advance(std::chrono::milliseconds by, std::chrono::milliseconds step)
{
    // With by = 250 ms and step = 100 ms the clock moves 100, 100 and 50, pumping after each. Zero
    // still gives one round.
    do {
        const auto now = std::min(by, step);
        clock.advance(now);
        by -= now;
        pumpFor(15ms);
    } while (by > 0ms);
}

bool RealtimeTest::connectNow()
{
    starter->startCommunication();
    return waitForStatus(ConnectionStatus::CONNECTED);
}

bool RealtimeTest::settle(const std::function<bool()> &condition)
{
    return pumpUntil([&] {
        // Advancing by zero on each poll keeps the test's time where it is.
        clock.advance(0ms);
        return condition();
    });
}

bool RealtimeTest::waitForStatus(ConnectionStatus wanted)
{
    return settle([&] { return status() == wanted; });
}

QString RealtimeTest::takeStatuses()
{
    // The first entry is the status left by the previous call, so it is not reported again: X, Y,
    // Z gives "Y,Z" and keeps Z.
    const QString taken = statuses.mid(1).join(QLatin1Char(','));
    statuses = QStringList { statuses.last() };
    return taken;
}

void RealtimeTest::addContact(const QString &serverId, ContactType type, OnlineStatusType online)
{
    ContactState contact;
    contact.serverId = serverId;
    contact.alias = serverId;
    contact.type = type;
    contact.onlineStatus = online;
    store->dispatch(AddContactReducer({ .contact = contact }));
}

} // namespace vx::test
