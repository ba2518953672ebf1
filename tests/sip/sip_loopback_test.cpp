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

struct Loopback
{
    Loopback()
    {
        registrar.listen();
        registrar.setPassword(QStringLiteral("alice"), *sipPasswordHash(QStringLiteral("secret")));
        QObject::connect(
            &agent, &SipUserAgent::callStateChanged,
            [this](const SipCallPtr &, const SipCallStateEvent &e) { events.append(e.state); });
    }
    void start(const QString &password)
    {
        agent.start({ registrar.url(), QStringLiteral("sip:alice@127.0.0.1"),
                      QStringLiteral("alice"), *sipPasswordHash(password),
                      QStringLiteral("loopback test"), std::chrono::seconds(600) });
    }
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; }, 5000));
    EXPECT_EQ(loop.registrar.registered(), QStringList { QStringLiteral("alice") });

    auto call = loop.agent.call(QStringLiteral("4930123456"),
                                std::make_unique<test::FakeMedia>(loop.media, false, false));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Confirmed); }, 5000));
    EXPECT_TRUE(loop.events.contains(SipCallState::Progress));
    ASSERT_EQ(loop.registrar.calls().size(), 1);
    EXPECT_EQ(loop.registrar.calls().first().number, QStringLiteral("4930123456"));
    EXPECT_EQ(loop.registrar.calls().first().from, QStringLiteral("alice"));

    call->sendDtmf(QStringLiteral("1#"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.calls().first().dtmf == "1#"; }, 5000));
    call->hold();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Hold; }, 5000));
    call->unhold();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Unhold; }, 5000));
    call->hangup(603);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.calls().first().ended; }, 5000));
    EXPECT_EQ(loop.registrar.calls().first().events,
              (QStringList { "INVITE", "ACK", "HOLD", "ACK", "RESUME", "ACK", "BYE" }));
    EXPECT_EQ(loop.events.last(), SipCallState::Ended);

    loop.agent.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.registered().isEmpty(); }, 5000));
}

TEST(SipLoopback, CancelsWhileTheCalleeRingsAndRefusesAWrongPassword)
{
    Loopback loop;
    loop.registrar.setAnswerDelay(60'000);
    loop.start(QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; }, 5000));
    auto call = loop.agent.call(QStringLiteral("4930123456"),
                                std::make_unique<test::FakeMedia>(loop.media));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Progress); }, 5000));
    call->hangup(603);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.events.last() == SipCallState::Ended; }, 5000));
    EXPECT_EQ(loop.registrar.calls().first().events, (QStringList { "INVITE", "CANCEL" }));

    Loopback wrong;
    wrong.start(QStringLiteral("not the secret"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return wrong.agent.registrationState() == SipRegistrationState::Failed; }, 5000));
    EXPECT_EQ(wrong.registrar.refused(), 1);
}

TEST(SipLoopback, HearsTheCalleesToneOverTheEnginesMedia)
{
    if (!gateway::SipCalleeMedia::available() || !GstMediaEngine::ensureInitialized())
        GTEST_SKIP() << "GStreamer lacks webrtcbin or Opus";
    Loopback loop;
    gateway::SipCalleeMedia callee;
    loop.registrar.setAnswerer([&callee](const QString &callId, const QString &offer) {
        return callee.answer(callId, offer);
    });
    loop.start(QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loop.agent.registrationState() == SipRegistrationState::Registered; }, 5000));
    GstMediaOptions options;
    options.testSources = true;
    options.iceAddress = QStringLiteral("127.0.0.1");
    auto media = std::make_unique<EngineMediaSession>(std::make_shared<GstMediaEngine>(options),
                                                      Json::object());
    EngineMediaSession *session = media.get();
    auto call = loop.agent.call(QStringLiteral("4930123456"), std::move(media));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.events.contains(SipCallState::Confirmed); }, 15000))
        << "the call was not confirmed";
    double level = 0;
    for (int i = 0; i < 100 && level <= 0.01; ++i) {
        QTest::qWait(100);
        level = QCoro::waitFor(session->remoteAudioLevel());
    }
    EXPECT_GT(level, 0.01) << "no tone from the callee";
    call->hangup(603);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.registrar.calls().first().ended; }, 5000));
}
