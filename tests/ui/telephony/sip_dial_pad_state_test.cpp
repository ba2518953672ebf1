/*
 * Tests the dial pad with a scripted SIP peer, fake media and a fake clock in place of network,
 * microphone and time. A call runs in a fixed order: the connector delivers the account, the peer
 * accepts the REGISTER, a number is dialled and submitted, the connector books it, and only then
 * does an INVITE reach the peer. When the call is over, it is reported back to the connector. The
 * call history model and the choice of the SIP address are tested on their own at the end.
 */
#include "fake_clock.h"
#include "fake_sip_connector.h"
#include "scripted_peer.h"
#include "system/logger_factory.h"
#include "ui/telephony/call_history_model.h"
#include "ui/telephony/sip_dial_pad_state.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vx;
using namespace vx::sip;
using namespace vx::sip::test;
using namespace std::chrono_literals;
using vx::test::FakeSipConnector;

namespace {

AppState withUser()
{
    AppState state = AppState::initialState();
    state.user.serverId = QStringLiteral("alice");
    return state;
}

class SipDialPadStateTest : public ::testing::Test
{
protected:
    SipDialPadStateTest()
        : logs(std::make_shared<LoggerFactory>(dir.path()))
        , store(logs->getLogger(Module::STATE), withUser())
        , connector(&store)
    {
        SipDialEnvironment environment;
        environment.transport = [this](const QUrl &url) {
            address = url;
            auto peer = std::make_unique<ScriptedPeer>();
            // The peer is handed to the caller, which owns it; the raw pointer only lets the test
            // script the latest connection. The local variable hides the member, hence this->.
            this->peer = peer.get();
            return peer;
        };
        environment.media = [this](const std::optional<IceServers> &) {
            // A null result stands for a microphone that cannot be opened. The flag is read at
            // each call, so a test can set it after the fixture is built. The record is shared, so
            // the test can read what the media was told.
            return failMedia ? nullptr : std::make_unique<FakeMedia>(media);
        };
        environment.sipAddress = QUrl(QStringLiteral("wss://sip.example"));
        environment.toast = [this](QString text) {
            toasts.append(text);
        };
        // Set before the dial pad is made, so that it finds these replacements.
        SipDialEnvironment::set(environment);
        state = std::make_unique<SipDialPadState>();
        state->setRegion(QStringLiteral("US"));
        // This starts the account load, so connector.loads is already 1 when a test body begins.
        state->setConnector(&connector);
    }
    ~SipDialPadStateTest() override
    {
        // The dial pad goes first, while its connector and environment still exist. The
        // environment is then cleared because it is static and its functions hold a pointer to
        // this fixture.
        state.reset();
        SipDialEnvironment::set(std::nullopt);
    }

    // Delivers an account and accepts its registration, which leaves the dial pad ready to call.
    // The default balance of 10 is high enough to pass the balance check.
    void account(double balance = 10)
    {
        connector.loadSuccess(QStringLiteral("password"), balance);
        if (peer) {
            const auto request = peer->last("REGISTER");
            if (request)
                peer->reply(*request, 200, "OK");
        }
    }

    void dial(const QString &digits)
    {
        for (const QChar key : digits)
            state->pressKey(key);
    }

    // Dials, has the gateway book it and the callee answer.
    void confirmedCall(qint64 minutes)
    {
        dial(QStringLiteral("6502530000"));
        state->submit();
        // The connector's answer carries the paid minutes, which later limit the length of the
        // call.
        connector.start.onSuccess(minutes);
        // The pending events have to run before the INVITE is read, since the optional that last()
        // returns is dereferenced without a check.
        QCoreApplication::processEvents();
        const auto invite = *peer->last("INVITE");
        peer->reply(invite, 180, "Ringing");
        peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid>" } }, "v=0\r\n");
        QCoreApplication::processEvents();
    }

    vx::test::FakeClock clock;
    QTemporaryDir dir;
    std::shared_ptr<LoggerFactory> logs;
    AppStore store;
    FakeSipConnector connector;
    ScriptedPeer *peer = nullptr;
    QUrl address;
    std::shared_ptr<FakeMedia::Record> media = std::make_shared<FakeMedia::Record>();
    bool failMedia = false;
    QStringList toasts;
    std::unique_ptr<SipDialPadState> state;
};

} // namespace

TEST_F(SipDialPadStateTest, LoadsTheAccountAndRegistersWithTheHashedPassword)
{
    EXPECT_EQ(connector.loads, 1);
    EXPECT_TRUE(state->loading());
    // No connection is opened before the account is known.
    EXPECT_EQ(peer, nullptr);
    connector.loadSuccess(QStringLiteral("password"), 12.5);
    EXPECT_FALSE(state->loading());
    EXPECT_TRUE(state->hasAccount());
    EXPECT_EQ(state->balanceText(), QLocale().toString(12.5) + u'$');
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(address, QUrl(QStringLiteral("wss://sip.example")));
    const auto request = *peer->last("REGISTER");
    EXPECT_EQ(request.fromUri(), QStringLiteral("sip:alice@sip.example"));
    EXPECT_FALSE(state->callButtonEnabledLook());
    // The challenge makes the client send a second REGISTER, this time with an Authorization
    // header.
    peer->reply(request, 401, "Unauthorized",
                { { "WWW-Authenticate", R"(Digest realm="sip.example", nonce="n", qop="auth")" } });
    // The digest is made with the SHA-256 text of the password, never the password itself.
    const QString auth = peer->last("REGISTER")->header("Authorization");
    // The client chooses the cnonce itself, so it is read back from the header to compute the same
    // digest. From cnonce="abc", nc=... the first section leaves everything after the opening
    // quote, the second cuts at the next quote and gives abc.
    const QString cnonce = auth.section(QStringLiteral("cnonce=\""), 1).section(u'"', 0, 0);
    const QString expected = digestResponse(
        *parseChallenge(R"(Digest realm="sip.example", nonce="n", qop="auth")"),
        { "alice", *sipPasswordHash("password"), "REGISTER", "sip:sip.example", cnonce, 1 });
    EXPECT_TRUE(auth.contains(expected));
    peer->reply(*peer->last("REGISTER"), 200, "OK");
    EXPECT_TRUE(state->registered());
    EXPECT_TRUE(state->callButtonEnabledLook());
    EXPECT_EQ(state->callButtonColor(), QColor::fromRgba(0xFF21B490));
}

TEST_F(SipDialPadStateTest, ShowsTheWelcomeWithoutAccountAndRetriesAfterAFailure)
{
    connector.loadFailure();
    EXPECT_TRUE(state->error());
    state->retry();
    EXPECT_FALSE(state->error());
    EXPECT_EQ(connector.loads, 2);
    // No password means that the user has no account, which is not an error: the load ends and no
    // connection is made.
    connector.loadSuccess(std::nullopt, 0);
    EXPECT_FALSE(state->hasAccount());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(peer, nullptr);
}

TEST_F(SipDialPadStateTest, RefusesAPasswordOneBytePerCharacterCannotHold)
{
    // These letters lie above U+00FF and do not fit into one byte each, so no password hash can be
    // made. The load ends in an error before anything is sent.
    connector.loadSuccess(QStringLiteral("пароль"), 5);
    EXPECT_TRUE(state->error());
    EXPECT_EQ(peer, nullptr);
}

TEST_F(SipDialPadStateTest, RefusesCallsInTheOrderOfTheChecks)
{
    // All three checks fail at the start: balance 0.5, no registration, number 800555. The test
    // then mends them one at a time, and each submit must report the next one.
    connector.loadSuccess(QStringLiteral("password"), 0.5);
    // Not yet registered, an invalid number: the balance is told first.
    dial(QStringLiteral("800555"));
    state->submit();
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Low balance") });
    // The stored callback is called a second time, now with enough balance, which leaves the
    // missing registration as the first failure.
    connector.loadSuccess(QStringLiteral("password"), 5);
    state->submit();
    EXPECT_EQ(toasts.last(), QStringLiteral("Service is unavailable"));
    peer->reply(*peer->last("REGISTER"), 200, "OK");
    state->submit();
    EXPECT_EQ(toasts.last(), QStringLiteral("Invalid number"));
    // None of the refused attempts got as far as asking the connector for a call.
    EXPECT_TRUE(connector.startedFor.isEmpty());
    state->clearField();
    dial(QStringLiteral("6502530000"));
    state->submit();
    // The connector is given the calling code of the number, 1 for the US, not the region.
    EXPECT_EQ(connector.startedFor, QStringList { QStringLiteral("1") });
    connector.start.onCallInProgress();
    EXPECT_EQ(toasts.last(), QStringLiteral("Call already in progress"));
    connector.start.onLowBalance();
    EXPECT_EQ(toasts.last(), QStringLiteral("Invalid number"));
}

TEST_F(SipDialPadStateTest, HangsUpWhenThePaidMinutesRunOutAndRecordsTheCall)
{
    account();
    confirmedCall(10);
    EXPECT_TRUE(state->callShown());
    EXPECT_EQ(state->callScreen()->state(), SipCallState::Confirmed);
    EXPECT_TRUE(state->callScreen()->timerRunning());
    EXPECT_EQ(peer->last("INVITE")->requestUri(), QStringLiteral("sip:16502530000@sip.example"));
    // Ten paid minutes are 600 s, and the hang-up comes one second earlier, at 599 s. One
    // millisecond before that there is no BYE yet, and 598.999 s shows as 09:58.
    clock.advance(599s - 1ms);
    EXPECT_EQ(peer->count("BYE"), 0);
    EXPECT_EQ(state->callScreen()->timerText(), QStringLiteral("09:58"));
    clock.advance(1ms);
    EXPECT_EQ(peer->count("BYE"), 1);
    // The call screen stays 2 s with the last talk time, the hang-up inactive.
    EXPECT_TRUE(state->callShown());
    EXPECT_EQ(state->callScreen()->statusText(), QStringLiteral("09:58"));
    EXPECT_EQ(state->callScreen()->buttons().bottom.at(1), telephony::CallButton::HangUpInactive);
    EXPECT_FALSE(state->callScreen()->timerRunning());
    // The call is reported only when the call screen closes, not at the hang-up.
    EXPECT_TRUE(connector.ended.isEmpty());
    const QDateTime endedAt = clock.now();
    clock.advance(2s);
    ASSERT_EQ(connector.ended.size(), 1);
    const SipCallDO record = connector.ended.first();
    EXPECT_TRUE(record.id.isEmpty());
    EXPECT_EQ(record.number, QStringLiteral("16502530000"));
    EXPECT_EQ(record.duration, 599s);
    // The date is the moment of the report minus the duration. The report comes 2 s after the
    // hang-up, hence 2 - 599.
    EXPECT_EQ(record.date, endedAt.addSecs(2 - 599));
    EXPECT_FALSE(state->callShown());
    // The connector's answer to the ended call carries the new balance, which replaces the old
    // one.
    connector.endSuccess(4.25);
    EXPECT_EQ(*state->balance(), 4.25);
}

TEST_F(SipDialPadStateTest, HangsUpAtOnceWithoutPaidMinutes)
{
    account();
    confirmedCall(0);
    // Runs the timers that are already due without letting any time pass, so the BYE has to come
    // at once.
    clock.advance(0ms);
    EXPECT_EQ(peer->count("BYE"), 1);
}

TEST_F(SipDialPadStateTest, RecordsACallThatFailedBeforeItWasAnswered)
{
    account();
    dial(QStringLiteral("6502530000"));
    state->submit();
    connector.start.onSuccess(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->callScreen()->statusText(), QStringLiteral("Connecting..."));
    // A final refusal ends the call without any talk time. The screen still stays for its 2 s
    // before the call is reported.
    peer->reply(*peer->last("INVITE"), 486, "Busy Here");
    clock.advance(2s);
    ASSERT_EQ(connector.ended.size(), 1);
    EXPECT_EQ(connector.ended.first().duration, 0ms);
    // With a duration of 0 nothing is subtracted, so the date is the moment of the report.
    EXPECT_EQ(connector.ended.first().date, clock.now());
}

TEST_F(SipDialPadStateTest, EndsTheBookedCallWhenTheMicrophoneCannotOpen)
{
    account();
    failMedia = true;
    dial(QStringLiteral("6502530000"));
    state->submit();
    // The call is already booked when the media fails, so it has to be reported as ended although
    // no INVITE was sent. No call screen was shown, so this happens without the 2 s wait.
    connector.start.onSuccess(5);
    EXPECT_EQ(peer->count("INVITE"), 0);
    ASSERT_EQ(connector.ended.size(), 1);
    EXPECT_EQ(connector.ended.first().duration, 0ms);
    EXPECT_FALSE(state->callShown());
}

TEST_F(SipDialPadStateTest, LeavingDuringACallHangsUpAndUnregisters)
{
    account();
    confirmedCall(5);
    auto *transport = peer;
    // Destroying the state stands for leaving the screen.
    state.reset();
    EXPECT_EQ(transport->count("BYE"), 1);
    // In SIP a REGISTER with Expires 0 removes the registration.
    EXPECT_EQ(transport->last("REGISTER")->header("Expires"), QStringLiteral("0"));
}

TEST_F(SipDialPadStateTest, LeavingAfterTheEndDoesNotHangUpAgain)
{
    account();
    confirmedCall(5);
    // This sends the BYE. The state is destroyed while the call screen would still be up for its 2
    // s, and the count must stay at 1.
    state->callScreen()->hangUp();
    auto *transport = peer;
    state.reset();
    EXPECT_EQ(transport->count("BYE"), 1);
}

TEST_F(SipDialPadStateTest, CallScreenSendsKeysMutesAndShowsTheKeyPad)
{
    account();
    confirmedCall(5);
    auto *screen = state->callScreen();
    screen->sendKey(QStringLiteral("1"));
    screen->sendKey(QStringLiteral("#"));
    EXPECT_EQ(media->keys, QStringLiteral("1#"));
    screen->toggleMute();
    EXPECT_TRUE(screen->muted());
    // Muted is a call state of its own that takes the place of Confirmed.
    EXPECT_EQ(screen->state(), SipCallState::Muted);
    // The status stays the talk time while muted.
    EXPECT_EQ(screen->statusText(), screen->timerText());
    screen->toggleMute();
    EXPECT_FALSE(screen->muted());
    screen->toggleKeyPad();
    EXPECT_TRUE(screen->keysShown());
    // The key pad takes the place of the upper row of buttons.
    EXPECT_TRUE(screen->buttons().upper.isEmpty());
    // Holding sends another INVITE within the call, so last("INVITE") is now that one. The call
    // counts as held once the peer has accepted it.
    state->call()->hold();
    peer->reply(*peer->last("INVITE"), 200, "OK", {}, "v=0\r\n");
    EXPECT_TRUE(screen->onHold());
}

TEST_F(SipDialPadStateTest, CallsARowOfTheHistory)
{
    account();
    state->openHistory();
    ASSERT_TRUE(connector.historyCallback);
    // The region and the name are taken over at once, Germany because of +49, while the number and
    // the call follow 300 ms later.
    connector.historyCallback(QStringLiteral("+4930123456"), QStringLiteral("Berlin office"));
    EXPECT_EQ(state->region(), QStringLiteral("DE"));
    EXPECT_EQ(state->contactName(), QStringLiteral("Berlin office"));
    EXPECT_TRUE(connector.startedFor.isEmpty());
    clock.advance(300ms);
    // The field shows the national form, with 0 in place of +49. It has 10 characters including
    // the space, so a caret at 10 stands at the end.
    EXPECT_EQ(state->fieldText(), QStringLiteral("030 123456"));
    EXPECT_EQ(state->caret(), 10);
    EXPECT_EQ(connector.startedFor, QStringList { QStringLiteral("49") });
    // Backspace forgets the name.
    state->backspace();
    EXPECT_TRUE(state->contactName().isEmpty());
    connector.historyCallback(QStringLiteral("not a number"), QString());
    EXPECT_EQ(toasts.last(), QStringLiteral("Invalid number"));
}

TEST(CallHistoryModel, ExpandsOneRowAndRemovesRows)
{
    CallHistoryModel model;
    // Checks the model's signals and indexes on each change and aborts the test at the first
    // inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<SipCallDO> rows;
    for (const char *id : { "a", "b", "c" }) {
        SipCallDO call;
        call.id = QString::fromLatin1(id);
        call.number = QStringLiteral("+16502530000");
        call.duration = 2s;
        call.date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        rows.push_back(call);
    }
    model.setRows(rows);
    EXPECT_TRUE(model.loaded());
    auto expanded = [&](int row) {
        return model.index(row).data(CallHistoryModel::ExpandedRole).toBool();
    };
    model.tap(1);
    EXPECT_TRUE(expanded(1));
    // At most one row is expanded: opening row 0 closes row 1, and a second tap on row 0 closes it
    // again.
    model.tap(0);
    EXPECT_TRUE(expanded(0));
    EXPECT_FALSE(expanded(1));
    model.tap(0);
    EXPECT_FALSE(expanded(0));
    model.tap(2);
    // Row 2, with the id c, is expanded; removing row 0 must move the expansion to index 1 along
    // with it.
    model.remove(0);
    // The expanded row moved up with the rest.
    EXPECT_EQ(model.expanded(), 1);
    EXPECT_EQ(model.index(1).data(CallHistoryModel::IdRole).toString(), QStringLiteral("c"));
    QString number;
    QObject::connect(&model, &CallHistoryModel::callRequested,
                     [&](const QString &n, const QString &) { number = n; });
    model.call(0);
    EXPECT_EQ(number, QStringLiteral("+16502530000"));
    model.clearAll();
    EXPECT_EQ(model.count(), 0);
}

TEST(SipAddress, TakesOnlySecureOrLoopbackAddressesFromTheEnvironment)
{
    // The address without the variable is taken first, because each refused value must fall back
    // to exactly this one.
    const QUrl provider = [] {
        qunsetenv("VANTRELUX_SIP_URL");
        return defaultSipAddress();
    }();
    EXPECT_EQ(provider.scheme(), QStringLiteral("wss"));
    const std::pair<const char *, bool> cases[] = {
        { "wss://sip.example", true },
        { "ws://127.0.0.1:5070", true },
        // Plain WebSocket to another host would carry the digest exchange in the clear.
        { "ws://sip.example", false },
        { "http://127.0.0.1:5070", false },
        { "not a url", false },
    };
    for (const auto &[value, taken] : cases) {
        // Names the value in the failure message, as all cases share the same check.
        SCOPED_TRACE(value);
        qputenv("VANTRELUX_SIP_URL", value);
        EXPECT_EQ(defaultSipAddress(), taken ? QUrl(QString::fromLatin1(value)) : provider);
    }
    // The environment belongs to the whole process, so the last value must not reach later tests.
    qunsetenv("VANTRELUX_SIP_URL");
}
