/*
 * Runs the real RtcEngine against a media server in the same process and checks what arrives:
 * audio levels, video frames, data channel messages and connection states. The fixture shares one
 * TURN relay among its tests and gives each test its own media engine, server, log and RtcEngine.
 * A test places a call, then waits on conditions while the Qt event loop runs, because the results
 * come in asynchronously. Freezing and thawing the relay interrupts a call. The last test swaps
 * the fixture's engine for a call manager that makes its own.
 */
#include "fake_call_parts.h"
#include "loopback_server.h"
#include "turn_relay.h"

#include "rtc/gst/gst_media_engine.h"
#include "rtc/rtc_engine.h"
#include "system/logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Upper bound of one wait, not a fixed delay: waitFor returns as soon as its condition holds, so
// only a condition that stays false costs the whole 30 s.
constexpr int kWaitMs = 30000;

// Coroutine that completes at once, for callbacks that must return a task but have nothing to wait
// for.
QCoro::Task<> done()
{
    co_return;
}

// The relay is static and outlives the single tests; the other members are new for each test.
// GoogleTest calls TearDown even after a fatal failure in SetUp, so TearDown has to cope with an
// engine that was never made.
class RtcLoopbackTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        _relay = new TurnRelay();
        // A failed start is kept as text, and SetUp then fails each test with that cause.
        if (!_relay->start())
            _relayError = _relay->error();
    }
    static void TearDownTestSuite()
    {
        delete _relay;
        _relay = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(_relayError.isEmpty()) << _relayError.toStdString();
        ASSERT_TRUE(GstMediaEngine::ensureInitialized()) << "webrtcbin or a codec is missing";
        Logger::setGlobalLevel(LogLevel::verbose);
        // The log goes to a file in the test's temporary directory so that logText can show it in
        // failure messages and the password check can search it.
        logger = std::make_shared<Logger>(Module::CALLS, dir.filePath("calls.log"), 0);
        rtc.videoConstraints.width = 320;
        rtc.videoConstraints.height = 240;
        rtc.videoConstraints.frameRate = 15;
        // The relay is the only ICE server configured. The server below gets the same
        // configuration, so both ends know the relay that the freeze tests interrupt.
        rtc.pcConfiguration.iceServers = QList<TurnServer> { TurnServer {
            { _relay->url() }, TurnRelay::kUser, TurnRelay::kPassword } };
        GstMediaOptions options;
        // Generated sound and a moving picture replace the devices; the level and frame checks
        // need this steady input.
        options.testSources = true;
        options.iceAddress = QStringLiteral("127.0.0.1");
        media = std::make_shared<GstMediaEngine>(options);
        server = std::make_shared<LoopbackServer>(media, rtc.pcConfiguration.toMap());

        RtcEngine::Setup setup;
        setup.media = media;
        setup.signalling = server;
        setup.logger = logger;
        setup.state = &state;
        setup.config = rtc;
        // Keeps the whole history of states, not just the latest, so a test can also ask whether a
        // state was ever reported.
        setup.onConnectionState = [this](PeerConnectionState s) {
            reported.append(s);
            return done();
        };
        engine = std::make_unique<RtcEngine>(std::move(setup));
        // The two refer to each other: the engine takes the server as its signalling when it is
        // built, so the way back can only be set afterwards.
        server->client = engine.get();
    }

    void TearDown() override
    {
        // The engine goes first, while the state and the list its callback writes to still exist.
        // Left to the destructors, the list would be gone before the engine, as it is declared
        // after it.
        if (engine) {
            engine->dispose();
            engine.reset();
        }
        server.reset();
        // Let the pipelines' teardown finish.
        QTest::qWait(200);
        // The relay is shared, so the next test must not receive it frozen.
        if (_relay)
            _relay->thaw();
        Logger::setGlobalLevel(_previousLevel);
    }

    // Puts member A into the call state before the engine starts, then returns without waiting for
    // the connection. Tests follow it with a wait on connected().
    void call(CallType type)
    {
        CallManagerStateNotifier::InitCall init;
        init.callType = type;
        ContactState a;
        a.serverId = QStringLiteral("A");
        init.contacts = { a };
        state.initCall(init);
        engine->startCall(type, std::nullopt);
    }
    // Looks at the latest state only, so it turns false again after a Disconnected. The check for
    // an empty list comes first because last() needs an element.
    bool connected() const
    {
        return !reported.isEmpty() && reported.last() == PeerConnectionState::Connected;
    }
    // Received audio of member A above silence.
    bool hearsA() const
    {
        const AudioLevelStreamPtr levels = engine->audioLevelStream(QStringLiteral("A"));
        return levels && levels->last() > 0.05;
    }
    // Fresh audio of member A: levels above silence keep arriving from now on.
    bool hearsANow()
    {
        const AudioLevelStreamPtr levels = engine->audioLevelStream(QStringLiteral("A"));
        if (!levels)
            return false;
        // Counts levels that arrive after this point, as the last level that hearsA reads may date
        // from before an interruption. Levels of 0.01, 0.3, 0.2 and 0.4 count as three.
        int heard = 0;
        const int id = levels->listen([&heard](double level) { heard += level > 0.05; });
        // The result is stored so that the listener is cancelled on a timeout too; it refers to
        // the local counter and must not outlive it.
        const bool ok = waitFor([&] { return heard >= 3; });
        levels->cancel(id);
        return ok;
    }
    bool waitFor(std::function<bool()> condition, int ms = kWaitMs)
    {
        // Processes events between the checks, which lets the engine and server make progress on
        // this thread.
        return QTest::qWaitFor(condition, ms);
    }
    QString logText()
    {
        QFile file(dir.filePath("calls.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    static inline TurnRelay *_relay = nullptr;
    static inline QString _relayError;

    // Read when the fixture is constructed, before SetUp raises the level to verbose, so TearDown
    // restores the original one.
    LogLevel _previousLevel = Logger::globalLevel();
    QTemporaryDir dir;
    std::shared_ptr<Logger> logger;
    Rtc rtc;
    CallManagerStateNotifier state;
    std::shared_ptr<GstMediaEngine> media;
    std::shared_ptr<LoopbackServer> server;
    std::unique_ptr<RtcEngine> engine;
    QList<PeerConnectionState> reported;
};

// The media server answers with its member's audio and video added before the offer.
TEST_F(RtcLoopbackTest, VideoCallCarriesAudioAndVideoBothWaysAndData)
{
    call(CallType::VIDEO);
    ASSERT_TRUE(waitFor([&] { return connected(); })) << logText().toStdString();
    // Audio both ways, measured by the level element of each side.
    EXPECT_TRUE(waitFor([&] { return hearsA(); }));
    // Each round polls the statistics first, so the level is looked at again and not just once.
    EXPECT_TRUE(waitFor([&] {
        server->pollStats();
        return server->serverAudioLevel() > 0.05;
    }));
    EXPECT_TRUE(waitFor([&] { return server->videoFramesFromClient() > 5; }));
    EXPECT_TRUE(waitFor([&] {
        const RendererPtr renderer = engine->renderers().value(QStringLiteral("A"));
        return renderer && renderer->frameCount() > 5;
    })) << logText().toStdString();
    EXPECT_TRUE(state.value().members.begin()->second->hasVideoTrack);
    // The data channel both ways.
    ASSERT_TRUE(waitFor([&] { return server->channel != nullptr; }));
    ASSERT_TRUE(engine->dataChannel()->send(QStringLiteral("hello server")));
    EXPECT_TRUE(waitFor([&] { return server->received.contains(QStringLiteral("hello server")); }));
    // Fetched before the track is removed: afterwards the engine returns null for A, and the
    // closing could not be observed.
    const AudioLevelStreamPtr levels = engine->audioLevelStream(QStringLiteral("A"));
    ASSERT_NE(levels, nullptr);
    server->channel->send(QStringLiteral(
        R"({"type":"onRemoveTrack","data":{"streamId":"A","trackId":"t","trackKind":"audio"}})"));
    EXPECT_TRUE(waitFor([&] { return levels->isClosed(); }));
    EXPECT_EQ(engine->audioLevelStream(QStringLiteral("A")), nullptr);
    // 64 * 1024 + 1 is 65537 characters, one more than 64 Ki, and send must refuse it by returning
    // false.
    EXPECT_FALSE(engine->dataChannel()->send(QString(64 * 1024 + 1, QLatin1Char('x'))));
    EXPECT_EQ(engine->peerConnectionsMade(), 1);
    // The password must stay out of the log even at the verbose level.
    EXPECT_FALSE(logText().contains(TurnRelay::kPassword));
}

// The tiles' video: decoded and captured frames reach a VideoOutput's sink, and they move.
TEST_F(RtcLoopbackTest, FramesOfTheMemberAndOfTheOwnCameraReachAVideoSink)
{
    call(CallType::VIDEO);
    ASSERT_TRUE(waitFor([&] { return connected(); })) << logText().toStdString();
    ASSERT_TRUE(waitFor([&] { return engine->renderers().value(QStringLiteral("A")) != nullptr; }));
    QVideoSink remote;
    QVideoSink own;
    QList<QImage> remoteFrames;
    int ownFrames = 0;
    QObject::connect(&remote, &QVideoSink::videoFrameChanged, [&](const QVideoFrame &frame) {
        // Stops collecting at 40 images, which bounds the memory and fixes which frame is the last
        // one compared.
        if (remoteFrames.size() < 40)
            remoteFrames << frame.toImage();
    });
    QObject::connect(&own, &QVideoSink::videoFrameChanged, [&](const QVideoFrame &frame) {
        ownFrames += frame.isValid() && frame.width() > 0;
    });
    engine->renderers().value(QStringLiteral("A"))->setVideoSink(&remote);
    ASSERT_NE(engine->localRenderer(), nullptr);
    engine->localRenderer()->setVideoSink(&own);
    EXPECT_TRUE(waitFor([&] { return remoteFrames.size() >= 40 && ownFrames >= 10; }))
        << remoteFrames.size() << " received, " << ownFrames << " own";
    // The wait above is not fatal, so an empty list is ruled out before first() and last() are
    // used.
    ASSERT_FALSE(remoteFrames.isEmpty());
    EXPECT_FALSE(remoteFrames.first().isNull());
    // The test source's picture moves: not every received frame is the same.
    EXPECT_NE(remoteFrames.first(), remoteFrames.last());
    // Detached, no more frames reach the sink.
    engine->renderers().value(QStringLiteral("A"))->setVideoSink(nullptr);
    const qsizetype before = remoteFrames.size();
    // Emptying the list also reopens it: at 40 images the handler would drop a late frame
    // unnoticed.
    remoteFrames.clear();
    QTest::qWait(300);
    EXPECT_TRUE(remoteFrames.isEmpty()) << before;
}

TEST_F(RtcLoopbackTest, TrackAddedMidCallIsRenegotiated)
{
    call(CallType::AUDIO);
    ASSERT_TRUE(waitFor([&] { return connected() && hearsA(); })) << logText().toStdString();
    // No video before the camera is enabled, so the frames counted later come from the added
    // track.
    EXPECT_EQ(server->videoFramesFromClient(), 0);
    engine->enableVideo();
    EXPECT_TRUE(waitFor([&] { return server->videoFramesFromClient() > 5; }))
        << logText().toStdString();
    EXPECT_EQ(state.value().cameraType, CameraType::FRONTAL);
    // The video came over the existing connection; a second one would mean a rebuild instead of a
    // renegotiation.
    EXPECT_EQ(server->connections, 1);
}

TEST_F(RtcLoopbackTest, RelayFrozenFor5sRecovers)
{
    call(CallType::AUDIO);
    ASSERT_TRUE(waitFor([&] { return connected() && hearsA(); })) << logText().toStdString();
    QElapsedTimer frozen;
    frozen.start();
    _relay->freeze();
    EXPECT_TRUE(waitFor([&] { return reported.last() == PeerConnectionState::Disconnected; }));
    // The relay stays frozen for 5 s in all.
    QTest::qWait(int(std::max<qint64>(0, 5000 - frozen.elapsed())));
    _relay->thaw();
    EXPECT_TRUE(waitFor([&] { return connected(); })) << logText().toStdString();
    // After the short freeze the same peer connection recovers, unlike after the 12 s freeze
    // below.
    EXPECT_EQ(engine->peerConnectionsMade(), 1);
    EXPECT_TRUE(hearsANow());
}

TEST_F(RtcLoopbackTest, RelayFrozenFor12sRebuildsThePeerConnection)
{
    call(CallType::AUDIO);
    ASSERT_TRUE(waitFor([&] { return connected() && hearsA(); })) << logText().toStdString();
    _relay->freeze();
    QTest::qWait(12000);
    _relay->thaw();
    // Requires the second connection as well as the state, so a recovery of the first one does not
    // pass.
    EXPECT_TRUE(waitFor([&] { return engine->peerConnectionsMade() == 2 && connected(); }))
        << logText().toStdString();
    EXPECT_TRUE(reported.contains(PeerConnectionState::Disconnected));
    // The rebuild must not show as a closed call to the listener of the states.
    EXPECT_FALSE(reported.contains(PeerConnectionState::Closed));
    EXPECT_TRUE(hearsANow()) << logText().toStdString();
}

// The call manager over the real engine: an outgoing call rings, connects, carries the member's
// voice and is recorded with its duration once hung up.
TEST_F(RtcLoopbackTest, CallManagerRunsACallToItsEnd)
{
    // The manager gets its engine from makeEngine, so the fixture's own is removed before it uses
    // the same server.
    engine.reset();
    auto api = std::make_shared<FakeCallApi>();
    auto host = std::make_shared<FakeCallHost>();
    auto sounds = std::make_shared<FakeCallSounds>();
    host->own.serverId = QStringLiteral("own");
    ContactState a;
    a.serverId = QStringLiteral("A");
    a.alias = QStringLiteral("Ann");
    a.type = ContactType::PERSON;
    host->contacts.insert(a.serverId, a);
    ServerMixingCallManager::Setup setup;
    setup.makeEngine = [this](CallEngineHooks hooks) {
        return makeLoopbackEngine(std::move(hooks), media, server, logger, rtc);
    };
    setup.api = api;
    setup.sounds = sounds;
    setup.logger = logger;
    setup.host = host;
    ServerMixingCallManager manager(std::move(setup));
    manager.startOutgoingCall({ a }, CallType::AUDIO);
    ASSERT_TRUE(waitFor([&] { return manager.state().callState() == CallState::CALL_IN_PROGRESS; }))
        << logText().toStdString();
    EXPECT_TRUE(sounds->played.contains(QStringLiteral("dial")));
    EXPECT_TRUE(waitFor([&] {
        const AudioLevelStreamPtr levels = manager.audioLevelStream(QStringLiteral("A"));
        return levels && levels->last() > 0.05;
    }));
    // Gives the call more than a second of length before the hang-up, as its record is checked for
    // a duration in seconds.
    QTest::qWait(1200);
    manager.hangup();
    ASSERT_TRUE(waitFor([&] { return manager.state().callState() == CallState::FREE; }));
    ASSERT_EQ(host->records.size(), 1);
    EXPECT_TRUE(host->records.first().isSuccessfull);
    EXPECT_TRUE(host->records.first().subtext->endsWith(QStringLiteral("sec.")));
    // The manager still has its engine after the hang-up, but the peer connection is gone.
    EXPECT_FALSE(manager.engine()->hasPeerConnection());
    EXPECT_EQ(api->requests, QStringList { QStringLiteral("hangup") });
}

} // namespace
} // namespace vx::test
