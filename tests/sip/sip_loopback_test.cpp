// The user agent over a real WebSocket against the test gateway's registrar and callee.
#include "gateway_sip.h"
#include "gateway_sip_media.h"
#include "rtc/gst/gst_media_engine.h"
#include "scripted_peer.h"
#include "sip/sip_engine_media.h"
#include "sip/sip_user_agent.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTest>

using namespace vx;
using namespace vx::sip;

namespace {

// A registrar and an agent that talk over loopback, with the call states in the order the agent
// reported them. Each instance has its own registrar, so counts and records start fresh.
struct Loopback
{
    Loopback()
    {
        // Listening comes first, because start() takes the registrar's url().
        registrar.listen();
        registrar.setPassword(QStringLiteral("alice"), *sipPasswordHash(QStringLiteral("secret")));
        // The slot holds the address of this object, so a Loopback must not be moved.
        QObject::connect(
            &agent, &SipUserAgent::callStateChanged,
            [this](const SipCallPtr &, const SipCallStateEvent &e) { events.append(e.state); });
    }
    // The password must fit Latin-1: sipPasswordHash() gives nothing for other characters, and the
    // result is dereferenced unchecked.
    void start(const QString &password)
    {
        agent.start({ registrar.url(), QStringLiteral("sip:alice@127.0.0.1"),
                      QStringLiteral("alice"), *sipPasswordHash(password),
                      QStringLiteral("loopback test"), std::chrono::seconds(600) });
    }
    // Declared before the agent and so destroyed after it: the agent still has its server while it
    // shuts down.
    gateway::SipRegistrar registrar;
    SipUserAgent agent;
    QList<SipCallState> events;
    std::shared_ptr<test::FakeMedia::Record> media = std::make_shared<test::FakeMedia::Record>();
};

} // namespace

TEST(SipLoopback, RegistersCallsSendsKeysHoldsAndHangsUp)
{
    Loopback loop;
    loop.start(QStringLiteral("secret"));
    // qWaitFor() keeps the event loop running while it polls, which the socket traffic needs; a
    // blocking wait would stall the exchange.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; }, 5000));
    EXPECT_EQ(loop.registrar.registered(), QStringList { QStringLiteral("alice") });

    // The last argument makes the media refuse keys, so they have to travel as INFO requests.
    auto call = loop.agent.call(QStringLiteral("4930123456"),
                                std::make_unique<test::FakeMedia>(loop.media, false, false));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Confirmed); }, 5000));
    // Progress came before Confirmed and is no longer the last state, hence the search through the
    // whole list.
    EXPECT_TRUE(loop.events.contains(SipCallState::Progress));
    ASSERT_EQ(loop.registrar.calls().size(), 1);
    EXPECT_EQ(loop.registrar.calls().first().number, QStringLiteral("4930123456"));
    EXPECT_EQ(loop.registrar.calls().first().from, QStringLiteral("alice"));

    call->sendDtmf(QStringLiteral("1#"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.registrar.calls().first().infoKeys == "1#"; }, 5000));
    call->hold();
    // Here the newest state counts, since hold and resume each have to be the latest thing that
    // happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Hold; }, 5000));
    call->unhold();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Unhold; }, 5000));
    call->hangup(603);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.calls().first().ended; }, 5000));
    // Hold and resume are each acknowledged like the first INVITE. The two INFO requests for the
    // keys are kept in infoKeys and do not appear in this list.
    EXPECT_EQ(loop.registrar.calls().first().events,
              (QStringList { "INVITE", "ACK", "HOLD", "ACK", "RESUME", "ACK", "BYE" }));
    // No further wait: the agent must have reported the end by the time the registrar has seen the
    // BYE.
    EXPECT_EQ(loop.events.last(), SipCallState::Ended);

    // Stopping also has to remove the registration at the server, not just close the connection.
    loop.agent.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.registered().isEmpty(); }, 5000));
}

TEST(SipLoopback, CancelsWhileTheCalleeRingsAndRefusesAWrongPassword)
{
    Loopback loop;
    // A minute outlasts the waits below, so the call is still ringing when it is hung up.
    loop.registrar.setAnswerDelay(60'000);
    loop.start(QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; }, 5000));
    auto call = loop.agent.call(QStringLiteral("4930123456"),
                                std::make_unique<test::FakeMedia>(loop.media));
    // SIP allows a CANCEL only after a provisional response, so the test waits for the ringing to
    // show.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Progress); }, 5000));
    call->hangup(603);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Ended; }, 5000));
    // The same hangup(603) that sent BYE in the confirmed call has to send CANCEL here, as nothing
    // was answered yet.
    EXPECT_EQ(loop.registrar.calls().first().events, (QStringList { "INVITE", "CANCEL" }));

    Loopback wrong;
    wrong.start(QStringLiteral("not the secret"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return wrong.agent.registrationState() == SipRegistrationState::Failed; }, 5000));
    // The agent has to give up after one refusal; trying the same password again would raise the
    // count to 2.
    EXPECT_EQ(wrong.registrar.refused(), 1);
}

// The callee's answer decides how the keys go: as telephone events in the format it took (the
// narrow-band clock of telephone gateways, or the audio's own), or in INFO requests when it took
// none. Hold and resume keep the media.
TEST(SipLoopback, HearsTheCalleeAndSendsKeysTheWayTheAnswerTook)
{
    if (!gateway::SipCalleeMedia::available() || !GstMediaEngine::ensureInitialized())
        GTEST_SKIP() << "GStreamer lacks webrtcbin or Opus";
    // The clock rate the callee accepts for telephone events, 0 for none, and the keys expected by
    // each route. One of the two strings is empty in every case, so a key sent both ways fails.
    struct Case
    {
        int eventRate;
        QString eventKeys;
        QString infoKeys;
    };
    for (const Case &c :
         { Case { 8000, "1#", "" }, Case { 48000, "1#", "" }, Case { 0, "", "1#" } }) {
        SCOPED_TRACE(c.eventRate);
        Loopback loop;
        gateway::SipCalleeMedia callee;
        callee.setTelephoneEventRate(c.eventRate);
        loop.registrar.answerWith(callee);
        loop.start(QStringLiteral("secret"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; },
            5000));
        GstMediaOptions options;
        options.testSources = true;
        options.iceAddress = QStringLiteral("127.0.0.1");
        auto media = std::make_unique<EngineMediaSession>(std::make_shared<GstMediaEngine>(options),
                                                          Json::object());
        // Taken before the move hands the session to the agent; the test needs it later to read
        // the audio level.
        EngineMediaSession *session = media.get();
        auto call = loop.agent.call(QStringLiteral("4930123456"), std::move(media));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Confirmed); }, 15000))
            << "the call was not confirmed";
        double level = 0;
        // Confirmed says nothing about sound having arrived yet, so the level is polled up to 100
        // times, 100 ms apart, and the loop ends at the first one above 0.01.
        for (int i = 0; i < 100 && level <= 0.01; ++i) {
            QTest::qWait(100);
            level = QCoro::waitFor(session->remoteAudioLevel());
        }
        EXPECT_GT(level, 0.01) << "no tone from the callee";

        call->sendDtmf(QStringLiteral("1#"));
        // Returns a copy of the record, so every use sees the registrar's current state.
        const auto record = [&] {
            return loop.registrar.calls().first();
        };
        // Adding both routes ends the wait after two keys whichever way they went; the exact route
        // is checked afterwards.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return record().eventKeys.size() + record().infoKeys.size() >= 2; }, 5000))
            << "the callee heard " << record().eventKeys.toStdString() << " and was told "
            << record().infoKeys.toStdString();
        // Leaves time for a surplus key to arrive, which the comparisons below would then catch.
        QTest::qWait(300);
        EXPECT_EQ(record().eventKeys, c.eventKeys);
        EXPECT_EQ(record().infoKeys, c.infoKeys);
        // Each event lasts as long as a key sounds, counted in the answered clock; rtpdtmfsrc
        // holds an event for a quarter of a second at least.
        for (int ms : record().eventMs) {
            // The times are in milliseconds, so a wrong clock shows: 250 ms at 48000 is 12000
            // ticks, which read at 8000 would be 1500 ms and break the upper limit.
            EXPECT_GE(ms, int(kDtmfDuration.count()));
            EXPECT_LE(ms, 500);
        }

        call->hold();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Hold; }, 5000));
        call->unhold();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Unhold; }, 5000));
        // The media outlasts hold and resume: a key still reaches the callee the same way.
        call->sendDtmf(QStringLiteral("5"));
        // The record covers the whole call, so the new key is the third after the two sent before
        // the hold.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return record().eventKeys.size() + record().infoKeys.size() >= 3; }, 5000));
        EXPECT_EQ(record().eventKeys + record().infoKeys, QStringLiteral("1#5"));
        call->hangup(603);
        ASSERT_TRUE(QTest::qWaitFor([&] { return record().ended; }, 5000));
        // The signalling is the same as with the fake media, whichever way the keys went.
        EXPECT_EQ(record().events,
                  (QStringList { "INVITE", "ACK", "HOLD", "ACK", "RESUME", "ACK", "BYE" }));
    }
}
