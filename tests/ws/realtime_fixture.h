#pragma once

#include "api_fixture.h"

#include "redux/store.h"
#include "ws/ws_connect_provider.h"

#include <QList>

#include <memory>

namespace vx::test {

// Stands in for the message processor factory: every start connects, unless the status is
// CONNECTED, and a connect that succeeded ends the catch-up at once (CONNECTED).
class FakeStarter : public CommunicationStarter
{
public:
    void startCommunication() override;

    std::weak_ptr<WSConnectProvider> provider;
    std::weak_ptr<AppStore> store;
    bool connects = true;
    int starts = 0;
    QList<ConnectionResult> results;
};

// The signed-in client of the HTTP fixture with a store and the realtime connection to the
// test gateway; every status the store takes is recorded in order.
class RealtimeTest : public ApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A provider for another signed-in client, with a store of its own (own id `serverId`).
    struct Peer
    {
        std::unique_ptr<BaseHttpClient> client;
        std::shared_ptr<AppStore> store;
        std::shared_ptr<WSConnectProvider> provider;
        std::shared_ptr<FakeStarter> starter;
    };
    Peer makePeer(const QString &serverId, const QString &userId);

    // Moves the fake clock in steps of at most `step`, letting loopback I/O run after each.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = 1000ms);
    // Starts the communication as the factory would and waits for SYNCHRONIZATION to become
    // CONNECTED.
    bool connectNow();
    // Pumps until `condition` holds, firing the fake clock's timers that are due now (a
    // restart "at once" is a timer of no delay).
    bool settle(const std::function<bool()> &condition);
    // Pumps until the store's status is `status`.
    bool waitForStatus(ConnectionStatus status);
    // The statuses since the last call, as "CONNECTING,SYNCHRONIZATION,...".
    QString takeStatuses();
    ConnectionStatus status() const { return store->state().common.connectionStatus; }
    void addContact(const QString &serverId, ContactType type, OnlineStatusType online);

    gateway::RealtimeHub &hub() { return gateway.realtime(); }

    std::shared_ptr<AppStore> store;
    std::shared_ptr<WSConnectProvider> provider;
    std::shared_ptr<FakeStarter> starter;
    QStringList statuses;

private:
    std::shared_ptr<WSConnectProvider> makeProvider(BaseHttpClient *http,
                                                    std::shared_ptr<AppStore> store);
};

} // namespace vx::test
