// The telephone screen's state over the real client stack: the account and the booking through
// the test gateway's telephony area, the user agent over a WebSocket to the gateway's registrar,
// the engine's media against its callee, and the history row the call leaves.
#include "action_fixture.h"
#include "fake_secret_store.h"
#include "format/date_utils.h"
#include "gateway_sip.h"
#include "gateway_sip_media.h"
#include "modules/service_registry.h"
#include "rtc/gst/gst_media_engine.h"
#include "sip/sip_engine_media.h"
#include "ui/connectors/sip_connectors.h"
#include "ui/telephony/call_history_model.h"
#include "ui/telephony/sip_dial_pad_state.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>

namespace vx::test {
namespace {

class TelephonyLoopbackTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        if (!gateway::SipCalleeMedia::available() || !GstMediaEngine::ensureInitialized())
            GTEST_SKIP() << "GStreamer lacks webrtcbin or Opus";
        ServiceRegistry::instance().registerSingleton<SecretStore>(
            std::make_shared<FakeSecretStore>());
        // As vantrelux-test-gateway runs by hand: the account is opened when the screen asks
        // for it, and the registrar takes its password from there.
        gateway.model().calls().setOpenSipBalance(10.0);
        registrar.takeAccountsOf(gateway.model().calls());
        registrar.answerWith(callee);
        registrar.listen();

        SipDialEnvironment environment;
        environment.media
            = [this](const std::optional<IceServers> &) -> std::unique_ptr<sip::SipMediaSession> {
            GstMediaOptions options;
            options.testSources = true;
            options.iceAddress = QStringLiteral("127.0.0.1");
            auto media = std::make_unique<sip::EngineMediaSession>(
                std::make_shared<GstMediaEngine>(options), Json::object());
            session = media.get();
            return media;
        };
        environment.sipAddress = registrar.url();
        environment.toast = [this](QString text) {
            toasts.append(text);
        };
        SipDialEnvironment::set(environment);
        connector = std::make_unique<SipMainScreenConnector>(store.get());
        screen = std::make_unique<SipDialPadState>();
        screen->setRegion(QStringLiteral("US"));
        screen->setConnector(connector.get());
    }
    void TearDown() override
    {
        screen.reset();
        connector.reset();
        SipDialEnvironment::set(std::nullopt);
        ActionTest::TearDown();
    }

    // Runs the event loop until `condition` holds, the fake clock keeping pace with real time:
    // the media and the network are real, and the screen's timers run on the fake clock.
    bool live(const std::function<bool()> &condition, std::chrono::milliseconds limit = 15s)
    {
        QElapsedTimer real;
        real.start();
        qint64 moved = 0;
        while (!condition()) {
            if (real.elapsed() > limit.count())
                return false;
            pumpFor(10ms);
            const qint64 now = real.elapsed();
            advance(std::chrono::milliseconds(now - moved));
            moved = now;
        }
        return true;
    }
    gateway::SipRegistrar::CallRecord lastCall() const
    {
        const auto calls = registrar.calls();
        return calls.isEmpty() ? gateway::SipRegistrar::CallRecord() : calls.last();
    }

    gateway::SipRegistrar registrar;
    gateway::SipCalleeMedia callee;
    std::unique_ptr<SipMainScreenConnector> connector;
    std::unique_ptr<SipDialPadState> screen;
    sip::EngineMediaSession *session = nullptr;
    QStringList toasts;
};

TEST_F(TelephonyLoopbackTest, ACallHeardKeyedHeldAndHungUpLeavesItsHistoryRow)
{
    ASSERT_TRUE(live([&] { return screen->registered(); })) << "the screen never registered";
    EXPECT_EQ(screen->balanceText(), QStringLiteral("10$"));

    for (const QChar key : QStringLiteral("6502530000"))
        screen->pressKey(key);
    screen->submit();
    ASSERT_TRUE(live([&] { return screen->callScreen()->timerRunning(); }))
        << "the call was not confirmed; toasts: " << toasts.join(", ").toStdString();
    EXPECT_EQ(lastCall().number, QStringLiteral("16502530000"));
    EXPECT_EQ(screen->minutes(), 100);

    // The callee's tone.
    double level = 0;
    ASSERT_TRUE(live([&] {
        level = QCoro::waitFor(session->remoteAudioLevel());
        return level > 0.01;
    })) << "no tone from the callee";

    // The keys of the call screen, as telephone events.
    screen->callScreen()->sendKey(QStringLiteral("1"));
    screen->callScreen()->sendKey(QStringLiteral("#"));
    ASSERT_TRUE(live([&] { return lastCall().eventKeys.size() >= 2; }))
        << "the callee heard " << lastCall().eventKeys.toStdString();
    EXPECT_EQ(lastCall().eventKeys, QStringLiteral("1#"));
    EXPECT_TRUE(lastCall().infoKeys.isEmpty());

    screen->call()->hold();
    ASSERT_TRUE(live([&] { return screen->callScreen()->onHold(); }));
    screen->call()->unhold();
    ASSERT_TRUE(live([&] { return !screen->callScreen()->onHold(); }));
    EXPECT_EQ(lastCall().events.mid(0, 6),
              (QStringList { "INVITE", "ACK", "HOLD", "ACK", "RESUME", "ACK" }));

    screen->callScreen()->hangUp();
    ASSERT_TRUE(live([&] { return lastCall().ended; }));
    // Two seconds later the record is written and the dial pad is back with the new balance.
    ASSERT_TRUE(live([&] { return !screen->callShown(); }));
    ASSERT_TRUE(live([&] { return screen->balanceText() == QStringLiteral("9.9$"); }))
        << screen->balanceText().toStdString();

    CallHistoryModel history;
    QAbstractItemModelTester tester(&history,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    history.load();
    ASSERT_TRUE(live([&] { return history.loaded(); }));
    ASSERT_EQ(history.count(), 1);
    const SipCallDO &row = history.rows().front();
    EXPECT_EQ(row.number, QStringLiteral("16502530000"));
    EXPECT_GE(row.duration.count(), 1000);
    ASSERT_TRUE(row.cost.has_value());
    EXPECT_DOUBLE_EQ(*row.cost, 0.1);
    const QModelIndex first = history.index(0);
    EXPECT_TRUE(history.data(first, CallHistoryModel::SubtitleRole)
                    .toString()
                    .endsWith(formatDuration(row.duration)));
    EXPECT_EQ(history.data(first, CallHistoryModel::PriceRole).toString(), QStringLiteral("$0.1"));
    EXPECT_FALSE(history.data(first, CallHistoryModel::FailedRole).toBool());
}

} // namespace
} // namespace vx::test
