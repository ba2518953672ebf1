/*
 * Runs ServerMixingCallManager through whole calls, from the start or the first ring to the record
 * left in the chat, with the server API, media engine, sounds and host replaced by fakes and time
 * by a fake clock. CallHarness plays the outside world: it issues commands, delivers signals,
 * connection reports and member streams, and lets the event loop settle before anything is
 * checked. Results are read from the call state, the lists kept by the fakes and the log file.
 * Table tests build a new harness for each case. The last test looks at the choice of TURN servers
 * alone.
 */
#include "fake_call_parts.h"
#include "fake_clock.h"

#include "l10n/text_lookup.h"
#include "rtc/server_mixing_call_manager.h"
#include "system/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using Answer = FakeCallApi::Answer;

// A contact of type PERSON whose alias differs from its id, so "B" is shown as "Alias B" and the
// two cannot be mixed up in a check.
ContactState person(const QString &id)
{
    ContactState c;
    c.serverId = id;
    c.alias = QStringLiteral("Alias ") + id;
    c.type = ContactType::PERSON;
    return c;
}

// The host knows these three from the start. Ids such as X and Y in later tests are left out on
// purpose, to be named by the server's room.
const ContactState B = person(QStringLiteral("B"));
const ContactState C = person(QStringLiteral("C"));
const ContactState D = person(QStringLiteral("D"));

// The manager over fakes of everything around it, on a fake clock.
class CallHarness
{
public:
    CallHarness()
    {
        // What is logged is part of what is checked.
        Logger::setGlobalLevel(LogLevel::verbose);
        logger = std::make_shared<Logger>(Module::CALLS, dir.filePath("calls.log"), 0);
        // The user's own contact. Its id is dropped from the members of a call that reaches this
        // device.
        host->own = person(QStringLiteral("own"));
        for (const ContactState &c : { B, C, D })
            host->contacts.insert(c.serverId, c);
        // Its id serves as the chat id in the tests of group calls.
        ContactState group = person(QStringLiteral("G"));
        group.type = ContactType::GROUP;
        host->contacts.insert(group.serverId, group);
        ServerMixingCallManager::Setup setup;
        // The manager calls this when it needs an engine. The harness keeps a plain pointer to it
        // while the manager owns it, and connectionWaits is copied at that moment, so a test has
        // to set it before the call starts.
        setup.makeEngine = [this](CallEngineHooks hooks) {
            auto made = std::make_unique<FakeCallEngine>(std::move(hooks));
            made->connectionWaits = connectionWaits;
            engine = made.get();
            return made;
        };
        setup.api = api;
        setup.sounds = sounds;
        setup.logger = logger;
        setup.host = host;
        // Restoring compares this with the device the server names: "device-1" means the call
        // belongs here, "device-2" means it runs elsewhere.
        setup.deviceId = QStringLiteral("device-1");
        manager = std::make_unique<ServerMixingCallManager>(std::move(setup));
    }

    ~CallHarness() { Logger::setGlobalLevel(_previousLevel); }

    // One processed event may queue the next, so a single round is not enough. A chain of steps
    // longer than these 30 rounds could still be unfinished when the test checks its result.
    static void settle()
    {
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }
    // Moves the fake time first and then runs whatever the expired timers have woken, so 60 s of
    // ringing cost no real time.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    CallState callState() const { return manager->state().callState(); }
    // An unknown id is reported as a test failure; the DIAL returned after it only satisfies the
    // return type and must not be read as a status.
    CallMemberStatus statusOf(const QString &id) const
    {
        for (const auto &[contact, record] : manager->state().value().members) {
            if (contact.serverId == id)
                return record->status;
        }
        ADD_FAILURE() << "no member " << id.toStdString();
        return CallMemberStatus::DIAL;
    }
    QStringList memberIds() const { return manager->state().value().members.ids(); }

    // Starts a call as the user would, by default an audio call to B with no chat given.
    void callOut(QList<ContactState> to = { B }, CallType type = CallType::AUDIO,
                 std::optional<QString> chatId = std::nullopt)
    {
        manager->startOutgoingCall(std::move(to), type, std::move(chatId));
        settle();
    }
    // B is the caller whatever the members are. ringTime is what is left of the ringing, so a
    // handshake that took long to arrive has a small or even negative one.
    void ring(QStringList members = { QStringLiteral("B") },
              std::chrono::milliseconds ringTime = 55s, CallType type = CallType::AUDIO,
              QString chat = QStringLiteral("B"))
    {
        manager->startIncomingCall(QStringLiteral("B"), std::move(chat), ringTime,
                                   std::move(members), type, clock.now());
        settle();
    }
    // Reports a connection state as the engine would. It needs an engine, so a call has to be
    // started or ringing first.
    void report(PeerConnectionState s)
    {
        engine->report(s);
        settle();
    }
    // Delivers a member's media stream, which the manager takes as the sign that this member has
    // joined.
    void stream(const QString &id)
    {
        engine->hooks.onAddStream(id);
        settle();
    }
    // An outgoing call to B that B answered.
    void talk(CallType type = CallType::AUDIO)
    {
        // The connection report moves the call from CONNECTING to DIAL, and B's stream then makes
        // it CALL_IN_PROGRESS.
        callOut({ B }, type);
        report(PeerConnectionState::Connected);
        stream(QStringLiteral("B"));
    }
    // Stamps the signal with the present fake time, since one older than the call is dropped. A
    // QCoro task starts running when called, so the returned task need not be awaited; settle lets
    // it finish.
    void signal(const std::function<QCoro::Task<>(CallManager &, CallSignal)> &apply,
                const QString &from = QStringLiteral("B"))
    {
        apply(*manager, CallSignal { from, clock.now() });
        settle();
    }
    // The one call record so far.
    AddCallMessageAction record() const
    {
        // With no record the check fails and value(0) gives an empty one, so the test goes on
        // without reading past the end. A test that expects a second record has to clear the list
        // first.
        EXPECT_EQ(host->records.size(), 1);
        return host->records.value(0);
    }
    QString logText() const
    {
        QFile file(dir.filePath("calls.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // A call as the server would describe it: B is the admin and in the room with the user, while
    // C is still being dialled. Tests change single fields of the room from there.
    static ServerCallState serverCall(SessionState s, std::optional<QString> caller,
                                      std::optional<QString> deviceId = std::nullopt)
    {
        ServerCallState call;
        call.state = s;
        call.caller = std::move(caller);
        call.deviceId = std::move(deviceId);
        call.timeRemaining = 30;
        call.room.admin = QStringLiteral("B");
        call.room.callType = CallType::AUDIO;
        call.room.active = { QStringLiteral("B"), QStringLiteral("own") };
        call.room.dial = { QStringLiteral("C") };
        return call;
    }
    // Puts the call on the fake server and lets the manager look for it, as it does after a start
    // or a reconnect.
    void restoreWith(ServerCallState call)
    {
        api->serverCall = std::move(call);
        manager->initCallIfExists();
        settle();
    }

    FakeClock clock;
    QTemporaryDir dir;
    std::shared_ptr<Logger> logger;
    std::shared_ptr<FakeCallApi> api = std::make_shared<FakeCallApi>();
    std::shared_ptr<FakeCallHost> host = std::make_shared<FakeCallHost>();
    std::shared_ptr<FakeCallSounds> sounds = std::make_shared<FakeCallSounds>();
    // Null until the manager makes its first engine, which tests use to see that a refused call
    // never got that far. The manager owns the engine, so the pointer is good only while the
    // manager keeps it.
    FakeCallEngine *engine = nullptr;
    // Holds back the peer connection of the engine made next.
    std::shared_ptr<AsyncEvent> connectionWaits;
    // Declared after the clock, the log directory and the fakes, so it is destroyed before them.
    std::unique_ptr<ServerMixingCallManager> manager;

private:
    // Initialised before the constructor's body switches to verbose, so it holds the level that
    // was in force before the harness and that the destructor puts back.
    LogLevel _previousLevel = Logger::globalLevel();
};

// Gives each TEST_F its own harness by inheritance. The table tests create a CallHarness in their
// loops instead, because one fixture would carry records and sounds from case to case.
class CallManagerTest : public ::testing::Test, public CallHarness
{
};

// How each way of ending a call is recorded, from the state the call was in.
TEST(CallManagerTableTest, EveryEndOfACallIsRecordedWithItsResult)
{
    using Fixture = CallHarness;
    // The clock stands 100 s after the room's start, and the device matches the harness's own, so
    // the call is offered as RESTORED and waits for the user.
    const auto restoredInRoom = [](Fixture &t) {
        t.clock.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'100'000));
        ServerCallState call = CallHarness::serverCall(SessionState::inRoom, QStringLiteral("B"),
                                                       QStringLiteral("device-1"));
        call.room.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        call.room.dial.clear();
        t.restoreWith(call);
        ASSERT_EQ(t.callState(), CallState::RESTORED);
    };
    // Sets the state through the engine's hook, the way a refused start marks a call busy.
    const auto busy = [](Fixture &t) {
        t.engine = nullptr;
        t.callOut();
        t.engine->hooks.state->setCallState(CallState::BUSY);
    };
    // arrange brings the call into a state and trigger ends it; the remaining fields are what the
    // chat record must then say.
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> arrange;
        std::function<void(Fixture &)> trigger;
        QString text;
        QString subtext;
        bool success;
    };
    const auto hangup = [](Fixture &t) {
        t.manager->hangup();
        t.settle();
    };
    const auto endCall = [](Fixture &t) {
        t.signal([](CallManager &m, CallSignal s) { return m.onReceivedEndCall(s); });
    };
    const auto kick = [](Fixture &t) {
        t.manager->onReceiveKick(CallSignal { QStringLiteral("B"), t.clock.now() });
        t.settle();
    };
    // The sender is the user's own id, because the signal comes from another device of the same
    // user.
    const auto allyReject = [](Fixture &t) {
        t.signal([](CallManager &m, CallSignal s) { return m.onAllyDeviceRejectedCall(s); },
                 QStringLiteral("own"));
    };
    // Connected but without a stream from B, so the call is in DIAL and still unanswered.
    const auto dialling = [](Fixture &t) {
        t.callOut();
        t.report(PeerConnectionState::Connected);
    };
    const auto ringing = [](Fixture &t) {
        t.ring();
    };
    // The same event is recorded differently depending on the state it meets. An end signal gives
    // "Missed" while the call rings here but "Rejected" while it dials out, and a hang-up gives
    // "Rejected", "Canceled" or "Member is busy". Only a call that was really in progress counts
    // as a success and gets a duration.
    const Case cases[] = {
        { "unanswered outgoing call", dialling, [](Fixture &t) { t.advance(60s); }, "Outgoing call",
          "Canceled", false },
        { "unanswered incoming call", ringing, [](Fixture &t) { t.advance(55s); }, "Incoming call",
          "Missed", false },
        { "restored call never accepted", restoredInRoom, [](Fixture &t) { t.advance(60s); },
          "Incoming call", "Rejected", false },
        { "hang-up of a busy call", busy, hangup, "Outgoing call", "Member is busy", false },
        { "declined incoming call", ringing, hangup, "Incoming call", "Rejected", false },
        { "cancelled outgoing call", dialling, hangup, "Outgoing call", "Canceled", false },
        { "caller gave up while ringing", ringing, endCall, "Incoming call", "Missed", false },
        { "callee declined", dialling, endCall, "Outgoing call", "Rejected", false },
        { "kicked while ringing", ringing, kick, "Incoming call", "Canceled", false },
        { "declined on another own device", ringing, allyReject, "Incoming call", "Rejected",
          false },
        { "call that lasted 65 s",
          [](Fixture &t) {
              t.talk(CallType::VIDEO);
              // 65 s of talk are written as one minute and the 5 s left over.
              t.advance(65s);
          },
          hangup, "Outgoing video call", "1 min. 5 sec.", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallHarness t;
        c.arrange(t);
        // Without a live call here the check for FREE after the trigger would pass without having
        // tested anything.
        ASSERT_NE(t.callState(), CallState::FREE);
        c.trigger(t);
        EXPECT_EQ(t.callState(), CallState::FREE);
        const AddCallMessageAction r = t.record();
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.subtext.value_or(QString()), c.subtext);
        EXPECT_EQ(r.isSuccessfull, c.success);
        EXPECT_EQ(r.chatId, QStringLiteral("B"));
        EXPECT_FALSE(r.membersText.has_value());
        // Exactly one closing, even where a timeout, a hang-up and the release of the connection
        // all lead to the end of the call.
        EXPECT_EQ(t.host->events.count(QStringLiteral("closeCallScreens")), 1);
    }
}

// Above twenty the last digit decides: 21 takes membersOne and 24 the same word as 2 and 3. The
// number 11 is an exception and goes with 5 and 20, and a single member has a word of its own.
TEST_F(CallManagerTest, MemberCountWordFollowsTheCount)
{
    const std::pair<qsizetype, l10n::Key> cases[] = {
        { 1, l10n::Key::member },
        { 2, l10n::Key::membersBeforeFive },
        { 3, l10n::Key::membersBeforeFive },
        { 5, l10n::Key::membersFromFive },
        { 11, l10n::Key::membersFromFive },
        { 20, l10n::Key::membersFromFive },
        { 21, l10n::Key::membersOne },
        { 24, l10n::Key::membersBeforeFive },
    };
    for (const auto &[count, word] : cases)
        EXPECT_EQ(callMembersWord(count), word) << count;
}

TEST_F(CallManagerTest, OutgoingCallAnsweredRunsUntilHangUp)
{
    callOut({ B }, CallType::AUDIO);
    // The call stays in CONNECTING until the engine reports a connection; only then does the dial
    // tone start.
    EXPECT_EQ(callState(), CallState::CONNECTING);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->calls, QStringList { QStringLiteral("startCall AUDIO") });
    EXPECT_EQ(host->events, QStringList { QStringLiteral("showCallScreen") });
    EXPECT_TRUE(manager->state().isAdmin());
    EXPECT_EQ(statusOf(QStringLiteral("B")), CallMemberStatus::DIAL);

    report(PeerConnectionState::Connected);
    EXPECT_EQ(callState(), CallState::DIAL);
    EXPECT_EQ(sounds->played, QStringList { QStringLiteral("dial") });

    stream(QStringLiteral("B"));
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
    EXPECT_EQ(statusOf(QStringLiteral("B")), CallMemberStatus::ACTIVE);
    EXPECT_EQ(sounds->played.last(), QStringLiteral("stop"));
    // The answered call no longer times out.
    advance(70s);
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
    // The fake clock has not moved since the stream arrived, so the duration is exactly the 70 s
    // advanced.
    EXPECT_EQ(manager->callDuration(), 70s);

    manager->hangup();
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("dispose"));
    // One hang-up is the only request the manager itself made; starting the call went through the
    // engine.
    EXPECT_EQ(api->requests, QStringList { QStringLiteral("hangup") });
    const AddCallMessageAction r = record();
    EXPECT_EQ(r.subtext, QStringLiteral("1 min. 10 sec."));
    // Only calls that reached us name a caller, so the field stays empty for an outgoing one.
    EXPECT_FALSE(r.callerId.has_value());
    EXPECT_FALSE(r.isIncoming);
    // The duration falls back to zero with the reset and does not leak into the next call.
    EXPECT_EQ(manager->callDuration(), 0ms);
}

TEST_F(CallManagerTest, OutgoingCallTimesOutOnceThoughTheServerAlsoForgetsIt)
{
    callOut();
    report(PeerConnectionState::Connected);
    // The limit for an unanswered call is 60 s: at 59 s it still dials, and one second more ends
    // it.
    advance(59s);
    EXPECT_EQ(callState(), CallState::DIAL);
    advance(1s);
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("dispose"));
    // A late hang-up answered with not found finds the call reset and writes nothing more.
    api->hangupAnswer = Answer::NotFound;
    manager->hangup();
    settle();
    // Still one record, because the second hang-up meets a call that is already FREE.
    EXPECT_EQ(host->records.size(), 1);
    EXPECT_EQ(record().subtext, QStringLiteral("Canceled"));
}

// Three reasons to refuse a start, each with its own answer: a toast for the missing connection,
// silence for the denied permission and another toast for a call already running.
TEST_F(CallManagerTest, StartIsRefusedWithoutConnectionDuringACallOrWithoutPermission)
{
    host->connected = false;
    callOut();
    EXPECT_EQ(host->events, QStringList { QStringLiteral("toast No connection to server") });
    // The connection is checked before an engine is made, so no media is opened in vain.
    EXPECT_EQ(engine, nullptr);

    host->connected = true;
    host->permitted = false;
    // The host's events pile up, so they are cleared before the next attempt is judged.
    host->events.clear();
    callOut();
    EXPECT_TRUE(host->events.isEmpty());
    EXPECT_EQ(callState(), CallState::FREE);

    host->permitted = true;
    callOut();
    host->events.clear();
    callOut({ C });
    EXPECT_EQ(host->events, QStringList { QStringLiteral("toast Stop current call first") });
    // The refused call to C leaves the members of the running call as they were.
    EXPECT_EQ(memberIds(), QStringList { QStringLiteral("B") });
}

TEST_F(CallManagerTest, GroupCallGoesToTheGroupChatAndCountsItsMembers)
{
    callOut({ B, C, D }, CallType::AUDIO, QStringLiteral("G"));
    ASSERT_EQ(manager->currentCall()->chatId, QStringLiteral("G"));
    manager->hangup();
    settle();
    // The member count is kept for calls that reached us with their members.
    EXPECT_FALSE(record().membersText.has_value());

    // record() expects exactly one entry, so the outgoing call's record has to go first.
    host->records.clear();
    // The caller's list of four includes the user. With "own" dropped, B, C and D remain, which
    // gives "3 members" in the record.
    ring({ QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("own") },
         55s, CallType::AUDIO, QStringLiteral("G"));
    EXPECT_EQ(memberIds(),
              (QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") }));
    manager->hangup();
    settle();
    EXPECT_EQ(record().chatId, QStringLiteral("G"));
    EXPECT_EQ(record().membersText, QStringLiteral("3 members"));
    EXPECT_EQ(record().callerId, QStringLiteral("B"));
}

TEST_F(CallManagerTest, IncomingCallRingsAfterItsMediaIsOpenAndEndsAsMissed)
{
    // A handshake made 50 s before it reached us rings for the 5 s left.
    ring({ QStringLiteral("B") }, 5s, CallType::VIDEO);
    EXPECT_EQ(callState(), CallState::INCOMING_CALL);
    EXPECT_EQ(engine->calls, QStringList { QStringLiteral("initLocalStream VIDEO") });
    EXPECT_EQ(host->events, QStringList { QStringLiteral("showCallScreen") });
    // INCOMING_DIAL marks a member of a ringing call that reached us; members we dial ourselves
    // have DIAL.
    EXPECT_EQ(statusOf(QStringLiteral("B")), CallMemberStatus::INCOMING_DIAL);
    EXPECT_EQ(manager->state().callerId(), QStringLiteral("B"));
    // The screen is already up, but the ring tone begins only with the clock's next second.
    EXPECT_TRUE(sounds->played.isEmpty());
    advance(1s);
    EXPECT_EQ(sounds->played, QStringList { QStringLiteral("ring") });

    // A second handshake meanwhile is only logged.
    manager->startIncomingCall(QStringLiteral("C"), QStringLiteral("C"), 55s,
                               { QStringLiteral("C") }, CallType::AUDIO, clock.now());
    settle();
    EXPECT_EQ(memberIds(), QStringList { QStringLiteral("B") });
    EXPECT_TRUE(logText().contains(QStringLiteral("Call already in progress")));

    // Together with the second advanced above this makes the 5 s of ring time that were left.
    advance(4s);
    EXPECT_EQ(callState(), CallState::FREE);
    // Only local media had been opened for the ringing, so that alone is released; a call with a
    // connection ends in "dispose".
    EXPECT_EQ(engine->calls.last(), QStringLiteral("disposeUserMedia"));
    EXPECT_EQ(record().text, QStringLiteral("Incoming video call"));
    EXPECT_EQ(record().subtext, QStringLiteral("Missed"));
    // A missed call ends by the local timer alone, and the server is not asked to hang up.
    EXPECT_TRUE(api->requests.isEmpty());
}

TEST_F(CallManagerTest, AHandshakeOlderThanTheRingTimeEndsAtOnceWithoutRinging)
{
    // The handshake is already 2 s past its ring time when it arrives.
    ring({ QStringLiteral("B") }, -2s);
    advance(1ms);
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(record().subtext, QStringLiteral("Missed"));
    // Waits well beyond the second after which a normal call has begun to ring, to show that the
    // ended call left no ring tone waiting.
    advance(2s);
    EXPECT_FALSE(sounds->played.contains(QStringLiteral("ring")));
}

TEST_F(CallManagerTest, DecliningReleasesTheMediaAndDeletesTheCall)
{
    ring();
    advance(1s);
    manager->hangup();
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("disposeUserMedia"));
    // Declining tells the server, unlike letting the ring time run out.
    EXPECT_EQ(api->requests, QStringList { QStringLiteral("hangup") });
    EXPECT_EQ(sounds->played.last(), QStringLiteral("stop"));
    EXPECT_EQ(record().subtext, QStringLiteral("Rejected"));
    EXPECT_TRUE(record().isIncoming);
}

TEST_F(CallManagerTest, AcceptedIncomingCallConnectsAndRuns)
{
    ring();
    advance(1s);
    manager->acceptCall();
    settle();
    EXPECT_EQ(callState(), CallState::CONNECTING);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("acceptCall"));
    EXPECT_EQ(sounds->played.last(), QStringLiteral("stop"));
    // An incoming call does not dial once connected.
    report(PeerConnectionState::Connected);
    // The outgoing call would be in DIAL at this point; an accepted one stays in CONNECTING until
    // a member's stream arrives.
    EXPECT_EQ(callState(), CallState::CONNECTING);
    stream(QStringLiteral("B"));
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
    // The ring time no longer applies.
    advance(60s);
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
    signal([](CallManager &m, CallSignal s) { return m.onReceivedEndCall(s); });
    EXPECT_EQ(callState(), CallState::FREE);
    // The other side ended the call, yet it was answered, so it counts as a success and shows its
    // 60 s as "1 min. 0 sec.".
    EXPECT_EQ(record().subtext, QStringLiteral("1 min. 0 sec."));
    EXPECT_TRUE(record().isSuccessfull);
}

TEST_F(CallManagerTest, BusyCalleeShowsEveryMemberBusyUntilHangUp)
{
    ASSERT_EQ(engine, nullptr);
    callOut({ B, C });
    // The server refused the start as locked: the engine marks the call busy.
    ContactMap<CallMemberStatus> busy;
    busy.set(B, CallMemberStatus::BUSY);
    busy.set(C, CallMemberStatus::BUSY);
    // The engine reports through the state it was given in its hooks: first the members, then the
    // call as a whole.
    engine->hooks.state->updateMembersCallStatus(busy);
    engine->hooks.state->setCallState(CallState::BUSY);
    settle();
    // A busy call is not ended while these 30 s pass; the user sees the busy members until hanging
    // up.
    advance(30s);
    EXPECT_EQ(callState(), CallState::BUSY);
    manager->hangup();
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(record().subtext, QStringLiteral("Member is busy"));
}

TEST_F(CallManagerTest, StartRefusedForAnOldClientResetsTheCall)
{
    // Remote update required: the engine disposes of the connection, which resets the call.
    manager = nullptr;
    CallHarness &t = *this;
    ServerMixingCallManager::Setup setup;
    // Builds the manager anew with an engine whose start ends in its own disposal. The fakes are
    // the harness's, so record() and the event list still work on this manager.
    setup.makeEngine = [&t](CallEngineHooks hooks) {
        auto made = std::make_unique<FakeCallEngine>(std::move(hooks));
        made->startOutcome = [](FakeCallEngine &e) {
            return e.dispose();
        };
        // Keeps the harness's pointer on the new engine; the old one went away with the first
        // manager.
        t.engine = made.get();
        return made;
    };
    setup.api = api;
    setup.sounds = sounds;
    setup.logger = logger;
    setup.host = host;
    manager = std::make_unique<ServerMixingCallManager>(std::move(setup));
    callOut();
    // Nobody hung up: the disposal inside the start is enough to bring the call back to FREE and
    // to write its record.
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(record().text, QStringLiteral("Outgoing call"));
    EXPECT_EQ(host->events.last(), QStringLiteral("closeCallScreens"));
}

// C and D are added to a running call with B, and the server's answer decides what becomes of
// them. Members not dialled are shown busy, incompatible ones are removed, a locked answer makes
// both busy and a required update removes both. After a failure they stay as dialled.
TEST(CallManagerTableTest, AddedMembersFollowTheServersAnswer)
{
    // members and statuses run in parallel: the status at an index belongs to the member at the
    // same index.
    struct Case
    {
        const char *name;
        Answer answer;
        QStringList notDialled;
        QStringList incompatible;
        QStringList members;
        QList<CallMemberStatus> statuses;
    };
    const Case cases[] = {
        { "dialled",
          Answer::Ok,
          {},
          {},
          { "B", "C", "D" },
          { CallMemberStatus::ACTIVE, CallMemberStatus::DIAL, CallMemberStatus::DIAL } },
        { "one busy, one too old",
          Answer::Ok,
          { "C" },
          { "D" },
          { "B", "C" },
          { CallMemberStatus::ACTIVE, CallMemberStatus::BUSY } },
        { "locked",
          Answer::Locked,
          {},
          {},
          { "B", "C", "D" },
          { CallMemberStatus::ACTIVE, CallMemberStatus::BUSY, CallMemberStatus::BUSY } },
        { "remote update required",
          Answer::RemoteUpdate,
          {},
          {},
          { "B" },
          { CallMemberStatus::ACTIVE } },
        { "failed",
          Answer::Error,
          {},
          {},
          { "B", "C", "D" },
          { CallMemberStatus::ACTIVE, CallMemberStatus::DIAL, CallMemberStatus::DIAL } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallHarness t;
        t.talk();
        t.api->addAnswer = c.answer;
        t.api->notDialled = c.notDialled;
        t.api->incompatible = c.incompatible;
        t.manager->addMembersToCall({ C, D });
        t.settle();
        EXPECT_EQ(t.api->requests.last(), QStringLiteral("addMembers C,D"));
        // Ends the test on a mismatch, because the loop below pairs these members with their
        // statuses by index.
        ASSERT_EQ(t.memberIds(), c.members);
        for (qsizetype i = 0; i < c.members.size(); ++i)
            EXPECT_EQ(t.statusOf(c.members[i]), c.statuses[i]) << c.members[i].toStdString();
    }
}

TEST_F(CallManagerTest, MembersJoinLeaveAndAreNamedByTheRoom)
{
    talk();
    ServerCallState room = serverCall(SessionState::inRoom, std::nullopt);
    // Only the room knows this name; without it X would have no alias to show.
    room.room.aliases.insert(QStringLiteral("X"), QStringLiteral("Xavier"));
    api->serverCall = room;
    // Someone else added X, whom the contact list does not know, and C.
    signal([](CallManager &m, CallSignal s) {
        return m.onAddedMembers(s, { QStringLiteral("X"), QStringLiteral("C") });
    });
    // Named, X moves to the end.
    EXPECT_EQ(memberIds(),
              (QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("X") }));
    EXPECT_EQ(manager->members().last().alias, QStringLiteral("Xavier"));
    // An added member counts as dialled until a stream of its own arrives.
    EXPECT_EQ(statusOf(QStringLiteral("X")), CallMemberStatus::DIAL);

    // An unknown member's stream adds it, named by the room.
    room.room.aliases.insert(QStringLiteral("Y"), QStringLiteral("Yolanda"));
    api->serverCall = room;
    stream(QStringLiteral("Y"));
    EXPECT_EQ(manager->members().last().alias, QStringLiteral("Yolanda"));
    EXPECT_EQ(statusOf(QStringLiteral("Y")), CallMemberStatus::ACTIVE);

    // Losing the stream does not remove Y, who stays listed as disconnected. Only a reject or a
    // kick takes a member off the list.
    engine->hooks.onRemoveStream(QStringLiteral("Y"));
    EXPECT_EQ(statusOf(QStringLiteral("Y")), CallMemberStatus::DISCONNECTED);

    // C declines, so the signal comes from C and names C as the member who left.
    signal([](CallManager &m, CallSignal s) { return m.onReceivedReject(s, QStringLiteral("C")); },
           QStringLiteral("C"));
    EXPECT_FALSE(memberIds().contains(QStringLiteral("C")));

    manager->kickMembersFromCall({ B });
    settle();
    // The kick goes to the server as a request, and B also disappears from the local list.
    EXPECT_EQ(api->requests.last(), QStringLiteral("kick B"));
    EXPECT_FALSE(memberIds().contains(QStringLiteral("B")));
    // The call goes on with whoever is left.
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
}

TEST_F(CallManagerTest, KickedFromARunningCallEndsIt)
{
    talk();
    advance(10s);
    manager->onReceiveKick(CallSignal { QStringLiteral("B"), clock.now() });
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("dispose"));
    // Below one minute the text has no minutes part.
    EXPECT_EQ(record().subtext, QStringLiteral("10 sec."));
    // The kick came from outside, so no hang-up is sent back.
    EXPECT_TRUE(api->requests.isEmpty());
}

// Both signals carry the user's own id as sender. A kick from oneself means the call was taken on
// another device and is recorded as "Canceled"; a rejection there is recorded as "Rejected".
TEST(CallManagerTableTest, AnswerOnAnotherOwnDeviceStopsTheRinging)
{
    struct Case
    {
        const char *name;
        std::function<void(CallHarness &)> signal;
        QString subtext;
    };
    const Case cases[] = {
        { "accepted there",
          [](CallHarness &t) {
              t.manager->onReceiveKick(CallSignal { QStringLiteral("own"), t.clock.now() });
              t.settle();
          },
          "Canceled" },
        { "rejected there",
          [](CallHarness &t) {
              t.signal([](CallManager &m, CallSignal s) { return m.onAllyDeviceRejectedCall(s); },
                       QStringLiteral("own"));
          },
          "Rejected" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallHarness t;
        t.ring();
        t.advance(1s);
        c.signal(t);
        EXPECT_EQ(t.callState(), CallState::FREE);
        EXPECT_EQ(t.engine->calls.last(), QStringLiteral("disposeUserMedia"));
        EXPECT_EQ(t.record().subtext, c.subtext);
        EXPECT_EQ(t.sounds->played.last(), QStringLiteral("stop"));
        // The user has already answered elsewhere, so this device falls silent without sending a
        // hang-up.
        EXPECT_TRUE(t.api->requests.isEmpty());
    }
}

// Three signals meet a ringing call: one from a chat that is not the call's, one from the right
// sender but too old, and one with no sender. The first two are dropped and the last is accepted.
TEST_F(CallManagerTest, SignalsOfAnotherChatOrOlderThanTheCallAreDropped)
{
    ring();
    signal([](CallManager &m, CallSignal s) { return m.onReceivedEndCall(s); },
           QStringLiteral("C"));
    EXPECT_EQ(callState(), CallState::INCOMING_CALL);
    // Dated 60 s before the handshake, so it must belong to an earlier call and may not end this
    // one.
    manager->onReceivedEndCall(CallSignal { QStringLiteral("B"), clock.now().addSecs(-60) });
    settle();
    EXPECT_EQ(callState(), CallState::INCOMING_CALL);
    signal([](CallManager &m, CallSignal s) { return m.onReceivedOffer(s, QStringLiteral("sdp")); },
           QString());
    // The offer carries no sender and still reaches the engine.
    EXPECT_EQ(engine->calls.last(), QStringLiteral("offer sdp"));
}

TEST(CallManagerTableTest, RestoreActsOnTheServersCall)
{
    struct Case
    {
        const char *name;
        // Empty when the server holds no call for the user.
        std::optional<ServerCallState> server;
        CallState state;
        QStringList requests;
        QStringList engineCalls;
    };
    const auto room = [](SessionState s, std::optional<QString> device) {
        return CallHarness::serverCall(s, QStringLiteral("B"), std::move(device));
    };
    // A call held for this device or a disconnected one is offered as RESTORED, and a handshake
    // rings like a new call. One on another device is left alone. A call that was created but
    // never offered is deleted with a hang-up, so the server does not go on holding it.
    const Case cases[] = {
        { "in the room on this device",
          room(SessionState::inRoom, QStringLiteral("device-1")),
          CallState::RESTORED,
          { "getCallState" },
          { "initLocalStream AUDIO" } },
        { "in the room on another device",
          room(SessionState::inRoom, QStringLiteral("device-2")),
          CallState::FREE,
          { "getCallState" },
          {} },
        { "disconnected",
          room(SessionState::disconnected, std::nullopt),
          CallState::RESTORED,
          { "getCallState" },
          { "initLocalStream AUDIO" } },
        { "created and never offered",
          room(SessionState::created, std::nullopt),
          CallState::FREE,
          { "getCallState", "hangup" },
          {} },
        { "still ringing",
          room(SessionState::handshake, std::nullopt),
          CallState::INCOMING_CALL,
          { "getCallState" },
          { "initLocalStream AUDIO" } },
        { "not found", std::nullopt, CallState::FREE, { "getCallState" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallHarness t;
        t.api->serverCall = c.server;
        t.manager->initCallIfExists();
        t.settle();
        EXPECT_EQ(t.callState(), c.state);
        EXPECT_EQ(t.api->requests, c.requests);
        // Where nothing is restored no engine may have been made, and a null pointer then counts
        // as an empty list.
        EXPECT_EQ(t.engine ? t.engine->calls : QStringList(), c.engineCalls);
        // Looking for a call is not the end of one, so nothing is written to the chat.
        EXPECT_TRUE(t.host->records.isEmpty());
    }
}

TEST_F(CallManagerTest, RestoredCallShowsTheRoomAndRunsFromItsStartOnceAccepted)
{
    // Sets the clock 100 s after the room's start given below, which is the time already spent in
    // the call.
    clock.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'100'000));
    ServerCallState call
        = serverCall(SessionState::inRoom, QStringLiteral("B"), QStringLiteral("device-1"));
    call.room.chatId = QStringLiteral("G");
    call.room.disconnected = { QStringLiteral("D") };
    call.room.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    restoreWith(call);
    // The members come in the order active, dialled, disconnected, and the user's own id is left
    // out.
    EXPECT_EQ(memberIds(),
              (QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") }));
    EXPECT_EQ(statusOf(QStringLiteral("B")), CallMemberStatus::ACTIVE);
    EXPECT_EQ(statusOf(QStringLiteral("C")), CallMemberStatus::DIAL);
    EXPECT_EQ(statusOf(QStringLiteral("D")), CallMemberStatus::DISCONNECTED);
    EXPECT_EQ(host->events.last(), QStringLiteral("showCallScreen"));
    // The first restore of this run waits for the user.
    advance(59s);
    // One second short of the 60 s after which a restored call that nobody accepts is ended.
    EXPECT_EQ(callState(), CallState::RESTORED);
    manager->acceptCall();
    settle();
    EXPECT_EQ(engine->calls.last(), QStringLiteral("acceptCall"));
    report(PeerConnectionState::Connected);
    stream(QStringLiteral("B"));
    // The 59 s spent waiting for the user are not counted: the record shows 100 s and 10 s,
    // together 110 s, not the 169 s since the room's start.
    advance(10s);
    manager->hangup();
    settle();
    // 100 s in the room before this run, 10 s after.
    EXPECT_EQ(record().subtext, QStringLiteral("1 min. 50 sec."));
    EXPECT_EQ(record().chatId, QStringLiteral("G"));
    EXPECT_EQ(record().membersText, QStringLiteral("3 members"));
    EXPECT_TRUE(record().isSuccessfull);
}

TEST_F(CallManagerTest, CallLostInThisRunIsRejoinedWithoutAsking)
{
    talk();
    report(PeerConnectionState::Failed);
    // The failure stops whatever was playing before its own sound starts, so the order of these
    // two matters.
    EXPECT_EQ(sounds->played.mid(sounds->played.size() - 2),
              (QStringList { QStringLiteral("stop"), QStringLiteral("failed") }));
    // The fake no longer has a peer connection when it reports Closed, as with a connection that
    // is really gone.
    engine->pc = false;
    report(PeerConnectionState::Closed);
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(host->records.size(), 1);

    // The realtime channel connects again and the server still holds the call here.
    restoreWith(serverCall(SessionState::inRoom, std::nullopt, QStringLiteral("device-1")));
    // The call was running in this same run of the program, so it skips RESTORED and connects at
    // once.
    EXPECT_EQ(callState(), CallState::CONNECTING);
    EXPECT_EQ(engine->calls.last(), QStringLiteral("acceptCall"));
    // The server's call names no caller here, and the rejoined call is outgoing as it was before
    // the loss.
    EXPECT_EQ(manager->direction(), CallDirection::OUTGOING);
}

// The server's empty answer ends the ringing. As the call was never answered, it is recorded as
// missed.
TEST_F(CallManagerTest, ALocalCallTheServerNoLongerHoldsIsFinished)
{
    ring();
    api->serverCall.reset();
    manager->initCallIfExists();
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(record().subtext, QStringLiteral("Missed"));
}

TEST_F(CallManagerTest, RingingAgainWaitsForTheSpoiledCallOnlySoLong)
{
    talk();
    // The engine never finishes closing the connection.
    engine->disposeWaits = std::make_shared<AsyncEvent>();
    api->serverCall = serverCall(SessionState::handshake, QStringLiteral("C"));
    bool ended = false;
    // The manager and the flag are passed as parameters, not captured. The lambda object is gone
    // after this statement while the coroutine is still suspended, and captures would die with it.
    [](ServerMixingCallManager &m, bool &ended) -> QCoro::Task<> {
        co_await m.restoreIfExists();
        ended = true;
    }(*manager, ended);
    settle();
    // The restore waits for the old call to finish closing, which the held-back disposal prevents.
    EXPECT_FALSE(ended);
    // After this limit the wait is given up, so a stuck engine cannot block restoring for good.
    advance(ServerMixingCallManager::kCallEndWait);
    EXPECT_TRUE(ended);
}

TEST_F(CallManagerTest, HangUpBeforeTheConnectionExistsResetsAtOnce)
{
    // Set before the call starts, because the engine takes it over when it is made.
    connectionWaits = std::make_shared<AsyncEvent>();
    callOut();
    // Confirms that the call is still without a connection when it is hung up.
    ASSERT_FALSE(engine->pc);
    manager->hangup();
    settle();
    EXPECT_EQ(callState(), CallState::FREE);
    EXPECT_EQ(record().subtext, QStringLiteral("Canceled"));
    // The connection made after the hang-up is closed again, unreported.
    connectionWaits->complete();
    settle();
    EXPECT_EQ(engine->calls.last(), QStringLiteral("dispose"));
    EXPECT_FALSE(engine->pc);
    // Closing the late connection must not count as the end of a second call.
    EXPECT_EQ(host->records.size(), 1);
    // And the next call starts.
    host->events.clear();
    callOut({ C });
    // The late clean-up has left nothing behind that would make the manager think a call is still
    // running.
    EXPECT_EQ(callState(), CallState::CONNECTING);
    EXPECT_FALSE(host->events.contains(QStringLiteral("toast Stop current call first")));
}

// Camera and screen sharing replace each other. Where one takes over, the engine is told so by
// fromSharing or fromVideo, and the order of its two calls is part of what is checked.
TEST(CallManagerTableTest, CameraAndScreenToggles)
{
    struct Case
    {
        const char *name;
        CallType callType;
        bool sharing;
        // A pointer to the member function, so that a row of the table picks which toggle is
        // called.
        void (CallManager::*toggle)();
        QStringList engineCalls;
        CameraType camera;
        bool sharingAfter;
    };
    // When the screen replaces the camera, the camera type stays FRONTAL although its video is
    // disabled. That is how the camera can be brought back when the sharing stops.
    const Case cases[] = {
        { "camera on",
          CallType::AUDIO,
          false,
          &CallManager::toggleCamera,
          { "enableVideo" },
          CameraType::FRONTAL,
          false },
        { "camera off",
          CallType::VIDEO,
          false,
          &CallManager::toggleCamera,
          { "disableVideo" },
          CameraType::NONE,
          false },
        { "camera instead of the screen",
          CallType::AUDIO,
          true,
          &CallManager::toggleCamera,
          { "disableScreenSharing", "enableVideo fromSharing" },
          CameraType::FRONTAL,
          false },
        { "screen in an audio call",
          CallType::AUDIO,
          false,
          &CallManager::toggleScreenSharing,
          { "enableScreenSharing" },
          CameraType::NONE,
          true },
        { "screen instead of the camera",
          CallType::VIDEO,
          false,
          &CallManager::toggleScreenSharing,
          { "enableScreenSharing fromVideo", "disableVideo" },
          CameraType::FRONTAL,
          true },
        { "screen off in an audio call",
          CallType::AUDIO,
          true,
          &CallManager::toggleScreenSharing,
          { "disableScreenSharing" },
          CameraType::NONE,
          false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallHarness t;
        t.talk(c.callType);
        if (c.sharing) {
            // Turns sharing on in the state alone, so the engine has done nothing for it yet.
            t.engine->hooks.state->toggleScreenSharing();
        }
        // Drops the calls made while the call was set up; only those of the toggle remain.
        t.engine->calls.clear();
        (t.manager.get()->*c.toggle)();
        t.settle();
        EXPECT_EQ(t.engine->calls, c.engineCalls);
        EXPECT_EQ(t.manager->state().value().cameraType, c.camera);
        EXPECT_EQ(t.manager->state().value().isScreenSharing, c.sharingAfter);
    }
    // Stopping a sharing that replaced the camera brings the camera back.
    CallHarness t;
    t.talk(CallType::VIDEO);
    t.manager->toggleScreenSharing();
    t.settle();
    // Leaves only the calls made by the second toggle, which stops the sharing.
    t.engine->calls.clear();
    t.manager->toggleScreenSharing();
    t.settle();
    EXPECT_EQ(t.engine->calls,
              (QStringList { QStringLiteral("disableScreenSharing"),
                             QStringLiteral("enableVideo fromSharing") }));
    EXPECT_EQ(t.manager->state().value().cameraType, CameraType::FRONTAL);
}

TEST_F(CallManagerTest, MicrophoneAndMemberSound)
{
    talk();
    manager->toggleMicrophoneMute();
    manager->toggleMemberAudio(B);
    EXPECT_TRUE(manager->state().value().isMicrophoneMuted);
    // Only the last two calls are compared, since the list still begins with those that started
    // the call.
    EXPECT_EQ(engine->calls.mid(engine->calls.size() - 2),
              (QStringList { QStringLiteral("muteMic on"), QStringLiteral("muteRemote B on") }));
}

TEST_F(CallManagerTest, LostLinkReconnectsToTheStateItHadAndAFailedOneEnds)
{
    talk();
    report(PeerConnectionState::Disconnected);
    // A lost link does not end the call; it waits in DISCONNECTED for the connection to return.
    EXPECT_EQ(callState(), CallState::DISCONNECTED);
    EXPECT_EQ(sounds->played.last(), QStringLiteral("disconnected"));
    // Still lost on the next check: the state to return to is kept.
    report(PeerConnectionState::Disconnected);
    report(PeerConnectionState::Connected);
    // The second loss report arrived while the call was already DISCONNECTED. Had it overwritten
    // the remembered state, the call would now return to DISCONNECTED.
    EXPECT_EQ(callState(), CallState::CALL_IN_PROGRESS);
    EXPECT_EQ(sounds->played.last(), QStringLiteral("stop"));
    // A rebuilt connection brings the member's stream again; the call keeps its duration.
    advance(5s);
    stream(QStringLiteral("B"));
    // The second stream from B must not restart the count, which would give 0 s here.
    EXPECT_EQ(manager->callDuration(), 5s);
    EXPECT_TRUE(host->records.isEmpty());
}

TEST_F(CallManagerTest, GuestLinkIsCopiedButNeverLogged)
{
    talk();
    bool copied = false;
    // The callback writes to a local variable by reference, so the request has to finish in settle
    // before the test returns.
    manager->getGuestLink([&copied]() { copied = true; });
    settle();
    EXPECT_TRUE(copied);
    EXPECT_EQ(host->clipboard, api->guestLink);
    EXPECT_EQ(host->events.last(), QStringLiteral("toast Copied to clipboard"));
    // The harness logs at verbose level, so the search covers the verbose messages too.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Guest link received")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret-room")));
}

TEST_F(CallManagerTest, CallbackRequestsAreShownAfterTheCall)
{
    talk();
    // The request arrives while a call is running, so it is kept and shown only after the call's
    // screens have closed.
    manager->addCallbackRequest(C, 1234);
    manager->hangup();
    settle();
    EXPECT_EQ(host->events.mid(host->events.size() - 2),
              (QStringList { QStringLiteral("closeCallScreens"),
                             QStringLiteral("showCallbackRequests") }));
}

// Relayed candidates only: a configuration without a usable TURN server gets the fallback one.
TEST(PeerConnectionConfigurationTest, FallbackTurnServerWhenNoneIsUsable)
{
    const TurnServer own { { QStringLiteral("turn:10.0.0.1:3478") },
                           QStringLiteral("u"),
                           QStringLiteral("p") };
    const TurnServer stun { { QStringLiteral("stun:10.0.0.1:3478") }, {}, {} };
    // Has credentials but no address, so it cannot serve as a relay.
    const TurnServer blank { {}, QStringLiteral("u"), QStringLiteral("p") };
    struct Case
    {
        const char *name;
        std::optional<QList<TurnServer>> servers;
        // The number of servers expected in the result, including the fallback where it is added:
        // one STUN server and the fallback make 2, while STUN with an own TURN server stays at 2
        // without it.
        qsizetype count;
        bool fallback;
    };
    const Case cases[] = {
        { "none listed", std::nullopt, 1, true },
        { "empty list", QList<TurnServer> {}, 1, true },
        { "only STUN", QList<TurnServer> { stun }, 2, true },
        { "no address", QList<TurnServer> { blank }, 2, true },
        { "own TURN server", QList<TurnServer> { stun, own }, 2, false },
    };
    const Json fallback = TurnServer::fallback().toMap();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PCConfiguration configuration;
        configuration.iceServers = c.servers;
        const Json servers = configuration.toMap()["iceServers"];
        // Stops here on a wrong count, because back() on an empty list would be undefined.
        ASSERT_EQ(qsizetype(servers.size()), c.count);
        // The fallback is put at the end, so the last entry is enough to tell. The comparison
        // works both ways: it must be there when no listed server is usable and absent otherwise.
        EXPECT_EQ(servers.back() == fallback, c.fallback);
    }
}

} // namespace
} // namespace vx::test
