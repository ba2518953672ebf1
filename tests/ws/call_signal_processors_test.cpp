/*
 * These tests send call signals to a running client and check what reaches the call engine, whose
 * recorded lines in calls->calls are the main evidence. Signals arrive either live through
 * pushLive or through the server's queue, where they are fetched as a catch-up after a dropped
 * connection. calls->current is the call the engine claims to be in, and it decides whether many
 * signals are taken, so tests set it before sending. Receipts, buffer rows and log counts then
 * show how the message itself was finished. Since delivery is asynchronous, helpers wait with
 * settle and idle before anything is compared.
 */
#include "processor_fixture.h"

#include "context/call_permissions.h"
#include "modules/service_registry.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// With `noCamera`, a system that asks for permissions and has a microphone but no camera; else
// one that asks nothing, as this one.
class CameraPlatform : public PermissionPlatform
{
public:
    // noCamera switches this answer alone. status() reports the camera as restricted either way,
    // so that status matters to a caller that first asks whether permissions apply.
    bool asksPermissions() const override { return noCamera; }
    QCoro::Task<PermissionStatus> status(SystemPermission permission) override
    {
        co_return permission == SystemPermission::camera ? PermissionStatus::restricted
                                                         : PermissionStatus::granted;
    }
    QCoro::Task<PermissionStatus> request(SystemPermission permission) override
    {
        // Asking gives the same answer as looking, so a request for the camera cannot turn the
        // restriction into a grant.
        co_return co_await status(permission);
    }
    bool noCamera = false;
};

class CallSignals : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // The platform is registered before communicate() starts the exchange, so that it is in
        // place when signals are handled. The gateway log is cleared last, which keeps start-up
        // requests out of the later counts.
        ProcessorTest::SetUp();
        platform = std::make_shared<CameraPlatform>();
        ServiceRegistry::instance().registerSingleton<PermissionPlatform>(platform);
        communicate();
        gateway.clearLog();
    }

    Json signal(const char *type, const QString &sender, const std::optional<QString> &content)
    {
        // The running number gives each signal built in a test its own id. Tests erase the id
        // again before they queue a message.
        Json message { { "id", QStringLiteral("signal-%1").arg(++_sent).toStdString() },
                       { "sender", sender.toStdString() },
                       { "receiver", kServerId.toStdString() },
                       { "type", type },
                       { "createDate", clock.nowMs() } };
        // Without content the key is left out altogether, which differs from sending an empty
        // text.
        if (content)
            message["content"] = content->toStdString();
        return message;
    }
    // Pushes the signal, then an end of call from the peer as a marker: the calls handed over
    // before the marker.
    QStringList pushAndCollect(const Json &message)
    {
        // Old lines are dropped first, since a leftover "end" would satisfy the wait below at
        // once.
        calls->calls.clear();
        pushLive(message);
        // The marker is itself subject to the rule that a signal must belong to the current call.
        // calls->current must therefore hold a call with the peer, or "end" never appears and the
        // wait fails.
        pushLive(signal("RTC_END_CALL", kPeer, std::nullopt));
        EXPECT_TRUE(settle([&] { return calls->calls.contains(QStringLiteral("end")); }));
        idle();
        QStringList seen = calls->calls;
        // The marker was sent last, so its line is the last one and is taken off. What remains
        // came from the signal under test.
        seen.removeLast();
        return seen;
    }
    // A call with the peer that the service set up `ago`.
    CurrentCall callWithPeer(std::chrono::milliseconds ago = 5s) const
    {
        // The start time lies in the past by default, so that a signal stamped with the present
        // time counts as made during the call.
        return CurrentCall { .chatId = kPeer,
                             .members = { kServerId, kPeer },
                             .since = clock.now().addMSecs(-ago.count()) };
    }
    // Queues the signal while the client is away, so that the catch-up brings it.
    void catchUp(Json message)
    {
        // The drop must have been noticed before the message is queued; otherwise it could still
        // arrive over the old connection and not as a catch-up.
        hub().dropAll();
        ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
        message.erase("id");
        queue(std::move(message));
        ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
        idle();
    }
    // Queues a handshake made `late` ago (pushed live) and waits until it is done.
    void deliverHandshake(std::chrono::milliseconds late, const char *callType)
    {
        Json content { { "chatId", kPeer.toStdString() },
                       { "callType", callType },
                       { "members", Json::array({ kServerId.toStdString() }) } };
        Json message = signal("RTC_HANDSHAKE", kPeer, QString::fromStdString(content.dump()));
        message.erase("id");
        // Backdating the creation time is what makes the handshake late; the test does not have to
        // wait for it. With late at 20 s the message claims to be 20000 ms old.
        message["createDate"] = clock.nowMs() - late.count();
        queue(std::move(message));
        // An empty queue shows that the message was acknowledged, and idle() then lets the
        // remaining work finish before the caller compares.
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
    }

    std::shared_ptr<CameraPlatform> platform;

private:
    int _sent = 0;
};

TEST_F(CallSignals, AHandshakeRingsUntilItsWindowEndsOrIsDeclinedOrIgnored)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds late;
        const char *callType;
        bool noCamera;
        bool busy;
        QStringList expected;
    };
    const QString members = kServerId;
    // The ring window is 55 s, counted from the handshake's creation: 20 s late leaves 35000 ms,
    // no delay leaves 55000 ms, and 60 s late leaves -5000 ms. The expired one is still handed
    // over, with its negative remainder.
    const Case cases[] = {
        { "20 s late rings 35 s",
          20s,
          "AUDIO",
          false,
          false,
          { QStringLiteral("incoming:server-2/server-2/35000ms/%1/AUDIO").arg(members) } },
        { "60 s late is over already",
          60s,
          "VIDEO",
          false,
          false,
          { QStringLiteral("incoming:server-2/server-2/-5000ms/%1/VIDEO").arg(members) } },
        { "video without a camera is declined",
          0s,
          "VIDEO",
          true,
          false,
          { QStringLiteral("hangup") } },
        { "audio without a camera rings",
          0s,
          "AUDIO",
          true,
          false,
          { QStringLiteral("incoming:server-2/server-2/55000ms/%1/AUDIO").arg(members) } },
        // The running call must go on: no decline, no hang-up.
        { "another call runs", 0s, "AUDIO", false, true, {} },
        { "another call runs, video without a camera", 0s, "VIDEO", true, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform->noCamera = c.noCamera;
        // A running call takes precedence over the camera check: the busy video case expects no
        // line at all, whereas the same case without a call expects a hangup.
        calls->current = c.busy ? std::optional(callWithPeer()) : std::nullopt;
        calls->calls.clear();
        gateway.clearLog();
        // The log keeps growing through the loop, so the count is taken beforehand and the
        // difference is compared. A busy case must add exactly one line.
        const int ignoredBefore = processorLogCount(QStringLiteral("Call already in progress"));

        deliverHandshake(c.late, c.callType);
        EXPECT_EQ(calls->calls, c.expected);
        EXPECT_EQ(processorLogCount(QStringLiteral("Call already in progress")) - ignoredBefore,
                  c.busy ? 1 : 0);
        // Acknowledged first, then committed.
        EXPECT_EQ(gateway.count("PUT", kReceiptPath), 1);
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(CallSignals, AnOwnHandshakeFromAnotherDeviceOnlyCommits)
{
    Json content { { "chatId", kPeer.toStdString() },
                   { "callType", "AUDIO" },
                   { "members", Json::array({ kPeer.toStdString() }) } };
    // The sender is the own id, which marks the call as started by this user on another device. It
    // must not ring here.
    Json message = signal("RTC_HANDSHAKE", kServerId, QString::fromStdString(content.dump()));
    message.erase("id");
    queue(std::move(message));
    ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
    idle();
    // No line at all is expected, so the handshake neither rings nor hangs up, yet it still leaves
    // the queue and the buffer.
    EXPECT_TRUE(calls->calls.isEmpty());
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(CallSignals, InstantSignalsReachTheCallEngineWithoutRowOrReceipt)
{
    struct Case
    {
        const char *type;
        bool own;
        std::optional<QString> content;
        QStringList expected;
        // Defaults to false, so just the cases with missing or unusable content need to name it.
        bool error = false;
    };
    const QString offer = QStringLiteral("v=0\r\ns=-\r\n");
    const QString candidate
        = QStringLiteral(R"({"sdpMid":"0","candidate":"candidate:1 1 UDP 1 10.0.0.1 9 typ host",)"
                         R"("sdpMLineIndex":0})");
    // The own id stands among the kicked members, which ends the call here. The later case without
    // it leaves the call alone.
    const QString kickingMe = QStringLiteral(R"({"members":["%1","server-3"]})").arg(kServerId);
    const Case cases[] = {
        { "RTC_OFFER", false, offer, { QStringLiteral("offer:") + offer } },
        { "RTC_OFFER", true, offer, {} },
        { "RTC_OFFER", false, std::nullopt, {}, true },
        { "RTC_CANDIDATE",
          false,
          candidate,
          { QStringLiteral("candidate:0/candidate:1 1 UDP 1 10.0.0.1 9 typ host/0") } },
        { "RTC_CANDIDATE", false, QStringLiteral("{not json"), {}, true },
        { "RTC_ADD_MEMBERS",
          false,
          QStringLiteral(R"({"members":["server-3","server-4"]})"),
          { QStringLiteral("added:server-3,server-4") } },
        { "RTC_ADD_MEMBERS", false, QStringLiteral("{}"), {}, true },
        { "RTC_KICK_MEMBERS", false, kickingMe, { QStringLiteral("kick") } },
        // Others were kicked: the own call goes on.
        { "RTC_KICK_MEMBERS", false, QStringLiteral(R"({"members":["server-3"]})"), {} },
        { "RTC_REJECT", false, std::nullopt, { QStringLiteral("reject:server-2") } },
        { "RTC_REJECT", true, std::nullopt, { QStringLiteral("ally-rejected") } },
        // Taken on another own device: this one stops ringing.
        { "RTC_ACCEPT", true, std::nullopt, { QStringLiteral("kick") } },
        { "RTC_ACCEPT", false, std::nullopt, {} },
        { "RTC_END_CALL", true, std::nullopt, {} },
    };
    // One call with the peer serves the whole table. Without it the signals, and the marker that
    // pushAndCollect waits for, would not be taken.
    calls->current = callWithPeer();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.own ? " own " : " foreign ")
                     + c.content.value_or(QStringLiteral("-")).toStdString());
        const int errorsBefore = processorLogCount(QStringLiteral("Interactive processing error"));
        // The sender decides the meaning: a reject from the peer is reported with its id, while
        // one from the own account becomes "ally-rejected".
        const QStringList seen
            = pushAndCollect(signal(c.type, c.own ? kServerId : kPeer, c.content));
        EXPECT_EQ(seen, c.expected);
        // A signal with bad content must log exactly one error and hand nothing over. The marker
        // still arriving after it shows that processing goes on.
        EXPECT_EQ(processorLogCount(QStringLiteral("Interactive processing error")) - errorsBefore,
                  c.error ? 1 : 0);
    }
    // The gateway log is not cleared inside the loop, so this zero covers the signals and the
    // markers of the whole table.
    EXPECT_EQ(gateway.count("PUT", kReceiptPath), 0);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(CallSignals, CaughtUpSignalsAreHandedOverAndTheirRowsGo)
{
    calls->current = callWithPeer();
    hub().dropAll();
    ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
    // Queued while the client is away: they come with the catch-up.
    Json offer = signal("RTC_OFFER", QStringLiteral("mixing-server"), QStringLiteral("v=0"));
    offer.erase("id");
    queue(std::move(offer));
    Json end = signal("RTC_END_CALL", kPeer, std::nullopt);
    end.erase("id");
    queue(std::move(end));
    // Cleared while the client is still away, so the lines compared below come from the catch-up.
    calls->calls.clear();
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    idle();
    // The order matters as well: the offer was queued before the end and must reach the engine
    // before it.
    EXPECT_EQ(calls->calls, (QStringList { QStringLiteral("offer:v=0"), QStringLiteral("end") }));
    EXPECT_TRUE(bufferRows().empty());
    EXPECT_EQ(queuedForMe(), 0);
}

// The engine takes a signal only for its current call; a caught-up one older than the ring time
// is passed over before it.
TEST_F(CallSignals, ASignalReachesOnlyTheCallItBelongsTo)
{
    struct Case
    {
        const char *name;
        bool caughtUp;
        std::optional<CurrentCall> call;
        QString sender;
        std::chrono::milliseconds age;
        bool taken;
    };
    // The call began 30 s ago. A signal aged 1 s was made during it, while one aged 40 s was made
    // 10 s before it began and must be passed over on both routes.
    const CurrentCall call = callWithPeer(30s);
    // The last case separates the two rules: with a call that began 120 s ago, a signal aged 60 s
    // does fall within the call, but it exceeds the ring time and is dropped on catch-up.
    const Case cases[] = {
        { "live, of the call", false, call, kPeer, 1s, true },
        { "live, while no call runs", false, std::nullopt, kPeer, 1s, false },
        { "live, from outside the call", false, call, QStringLiteral("server-9"), 1s, false },
        { "live, made before the call", false, call, kPeer, 40s, false },
        { "caught up, of the call", true, call, kPeer, 1s, true },
        { "caught up, of an earlier call", true, call, kPeer, 40s, false },
        { "caught up, older than the ring time", true, callWithPeer(120s), kPeer, 60s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls->current = c.call;
        calls->calls.clear();
        Json end = signal("RTC_END_CALL", c.sender, std::nullopt);
        // The age is set through the creation time, which is compared with the start of the call,
        // so no case has to wait.
        end["createDate"] = clock.nowMs() - c.age.count();
        if (c.caughtUp) {
            catchUp(std::move(end));
        } else {
            // A callback request behind it says when it has been applied.
            pushLive(end);
            // A live signal leaves nothing in the queue to wait for, so a refused one could not be
            // told from one still under way. The queued request behind it gives the test something
            // to watch.
            Json marker = signal("RTC_CALLBACK", kPeer, std::nullopt);
            marker.erase("id");
            queue(std::move(marker));
            ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
            idle();
            // The marker leaves a line of its own in the record. It is removed so that the
            // comparison sees just the signal under test.
            calls->calls.removeIf(
                [](const QString &line) { return line.startsWith(QLatin1String("callback:")); });
        }
        EXPECT_EQ(calls->calls, c.taken ? QStringList { QStringLiteral("end") } : QStringList {});
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(CallSignals, ACallbackRequestIsKeptForAKnownContactOnly)
{
    struct Case
    {
        QString sender;
        QStringList expected;
    };
    // Taken once, before the signals are built, because the expected line contains the creation
    // time of the request and must match it to the millisecond.
    const qint64 at = clock.nowMs();
    const Case cases[] = {
        { kPeer, { QStringLiteral("callback:server-2@") + QString::number(at) } },
        { QStringLiteral("stranger"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sender.toStdString());
        calls->calls.clear();
        gateway.clearLog();
        Json message = signal("RTC_CALLBACK", c.sender, std::nullopt);
        message.erase("id");
        queue(std::move(message));
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        EXPECT_EQ(calls->calls, c.expected);
        // The stranger's request is acknowledged and its row removed just like the contact's. The
        // difference lies only in whether the engine hears of it.
        EXPECT_EQ(gateway.count("PUT", kReceiptPath), 1);
        EXPECT_TRUE(bufferRows().empty());
    }
}

} // namespace
} // namespace vx::test
