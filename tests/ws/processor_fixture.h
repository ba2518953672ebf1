#pragma once

#include "action_fixture.h"

#include "recording_services.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/processors/realtime_state_actions.h"
#include "ws/ws_connect_provider.h"

#include <QDateTime>
#include <QStringList>

namespace vx::test {

// Where the processors send their receipts.
inline const QString kReceiptPath = QStringLiteral("/api/server/message/protocol/status");

// Records each synchronisation's start date and messages, and passes it on to `passOn` when
// one is set.
class RecordingStateActions : public RealtimeStateActions
{
public:
    QCoro::Task<> synchronize(QDateTime from, QStringList messageIds) override;
    void updateContactsOnlineStatus() override { ++onlineRefreshes; }
    void typingSignal(QString chatId, QString senderId) override
    {
        typing << chatId + QLatin1Char('/') + senderId;
    }
    QList<QDateTime> synchronizations;
    QList<QStringList> synchronizedIds;
    std::shared_ptr<RealtimeStateActions> passOn;
    int onlineRefreshes = 0;
    QStringList typing;
};

// The action stack with the realtime connection to the test gateway and the message processor
// factory over it, the notification and call fakes registered, a person (`kPeer`, signed in as
// `peer`) and a group (`kGroup`, with the peer as member) in the contact list.
class ProcessorTest : public ActionTest
{
protected:
    static inline const QString kPeer = QStringLiteral("server-2");
    static inline const QString kGroup = QStringLiteral("group-1");

    void SetUp() override;
    void TearDown() override;

    // Runs startCommunication to its end (the fake clock moved as needed).
    void communicate();
    // Pumps, firing timers due now, until `condition` holds.
    bool settle(const std::function<bool()> &condition);
    // Waits until the serial queue ran empty.
    void idle();
    ConnectionStatus status() const { return store->state().common.connectionStatus; }
    gateway::RealtimeHub &hub() { return gateway.realtime(); }
    // The MESSAGE_PROCESSOR log so far, and its lines holding `text`.
    QString processorLog() const;
    int processorLogCount(const QString &text) const;
    // Loses the connection and holds the answer of the next fetch back for `delay` (fake
    // clock), until the new session has subscribed: live messages of then are held.
    void holdNextFetch(std::chrono::milliseconds delay);
    // Pushes a server message to the device subscription only (the gateway does not queue it).
    void pushLive(const Json &message);

    // A server message as the gateway queues it for the own account; pushed live when
    // connected. Gives its id.
    QString queue(Json message);
    // A person message from `sender`, encrypted with the pair key.
    Json common(const QString &text, const QString &sender = kPeer);
    Json groupMessage(const QString &text, const QString &member = kPeer);
    Json receipt(const char *type, const QStringList &ids, const QString &sender = kPeer);

    // Rows of the buffer table.
    std::vector<ServerMessageDO> bufferRows();
    std::optional<MessageDO> stored(const QString &id);
    int unreadOf(const QString &chatId) const;
    // Messages the gateway still holds for the own account.
    int queuedForMe() { return int(gateway.model().pendingMessages(kServerId).size()); }

    QString pairKey;
    QString groupKey;
    std::unique_ptr<BaseHttpClient> peer;
    std::shared_ptr<RecordingNotifications> notifications;
    std::shared_ptr<RecordingCallManager> calls;
    std::shared_ptr<RecordingStateActions> stateActions;
    std::shared_ptr<WSConnectProvider> connection;
    std::shared_ptr<MessageProcessorFactory> factory;
};

} // namespace vx::test
