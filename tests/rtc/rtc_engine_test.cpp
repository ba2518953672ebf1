/*
 * Drives one RtcEngine against a fake media engine, fake signalling and a fake clock, and checks
 * the order in which it acts. The fakes and the manager hooks write to one shared EventLog, so
 * lines such as "pc1 createOffer", "updateCall" and "manager Connected" can be compared across
 * components. Table cases run a short scenario, then check an ordered subsequence and exact counts
 * by prefix; the remaining tests look at member states, requests, renderers and the log file. Time
 * moves only when a test advances the clock, and settle has to run before results are read.
 */
#include "call_contacts.h"
#include "fake_clock.h"
#include "fake_media_engine.h"

#include "rtc/rtc_engine.h"
#include "system/logger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using Outcome = FakeSignalling::Outcome;

// A task that is already finished, for the connection state hook, which must return one.
QCoro::Task<> done()
{
    co_return;
}

// The id is taken by value, so the coroutine frame owns its copy even if the fixture's field
// changes later.
QCoro::Task<QString> chosenSource(QString id)
{
    co_return id;
}

// Holds the engine with all it talks to. The order of the members matters: the log comes before
// the fakes that store its address, and the engine comes last, so it is destroyed first, while
// media, signalling, state and clock still exist.
class RtcEngineTest : public ::testing::Test
{
public:
    RtcEngineTest()
    {
        // The engine's info lines are part of what is checked.
        Logger::setGlobalLevel(LogLevel::verbose);
        logger = std::make_shared<Logger>(Module::CALLS, dir.filePath("calls.log"), 0);
        // The credential is a text easy to search for; one test checks that it reaches the peer
        // connection but not the log file.
        rtc.pcConfiguration.iceServers
            = QList<TurnServer> { TurnServer { { QStringLiteral("turn:127.0.0.1:3478") },
                                               QStringLiteral("user"),
                                               QStringLiteral("s3cret-credential") } };
        // Comes last because the setup takes the logger and the settings as they are at this
        // point.
        makeEngine();
    }
    // The level is global to the process, so it is put back for the tests that follow.
    ~RtcEngineTest() override { Logger::setGlobalLevel(_previousLevel); }

    // Builds an engine from the fixture's current fields. A test that changes `rtc` afterwards has
    // to call this again for the change to take effect.
    void makeEngine()
    {
        RtcEngine::Setup setup;
        setup.media = media;
        setup.signalling = signalling;
        setup.logger = logger;
        setup.state = &state;
        setup.config = rtc;
        setup.clientVersion = QStringLiteral("3.1.0");
        // A kind without an entry gives nullopt, which leaves the choice of device open. The map
        // is read on each call, so tests may change it between two calls.
        setup.selectDevice = [this](MediaDeviceKind kind, const QList<MediaDeviceInfo> &) {
            auto it = chosen.find(kind);
            return it == chosen.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        // Reads the field when the dialog would open; an empty id plays the part of a dialog
        // closed without a choice.
        setup.chooseScreenSource = [this]() {
            return chosenSource(screenSource);
        };
        setup.stopAlert = [this]() {
            log.add(QStringLiteral("stopAlert"));
        };
        // The "manager" prefix sets apart what the engine reports to its owner from what happens
        // on the peer connection itself.
        setup.onConnectionState = [this](PeerConnectionState s) {
            reported.append(s);
            log.add(QStringLiteral("manager ") + toString(s));
            return done();
        };
        setup.onAddStream = [this](QString id) {
            log.add(QStringLiteral("manager added ") + id);
        };
        setup.onRemoveStream = [this](QString id) {
            log.add(QStringLiteral("manager removed ") + id);
        };
        engine = std::make_unique<RtcEngine>(std::move(setup));
    }

    // Lets every queued event and resumed coroutine run.
    static void settle()
    {
        // One pass is not enough, since a resumed coroutine can queue events that resume the next
        // one. Fifty passes let such chains run out without any real waiting.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }

    // The state gets its members first, because the engine takes the receivers from them and
    // updates their status when the server answers. With autoReply off, the call is still waiting
    // for that answer when this returns.
    void startCall(CallType type = CallType::AUDIO, QList<ContactState> members = { A })
    {
        CallManagerStateNotifier::InitCall init;
        init.callType = type;
        init.contacts = members;
        init.ownContact = contact(QStringLiteral("own"));
        state.initCall(init);
        engine->startCall(type, std::nullopt);
        settle();
    }
    // The candidate comes before the connection, as an engine without one gives up after 5 s.
    // After a rebuild, the same call brings up the new peer.
    void connect()
    {
        media->pc()->gatherCandidate(QStringLiteral("relay1"));
        media->pc()->setConnection(PeerConnectionState::Connected);
        settle();
    }
    // Media keeps arriving for that long.
    void flowFor(std::chrono::milliseconds span)
    {
        // Each step adds 5 packets and then moves the clock by 100 ms, so 1 s makes 10 steps and
        // 50 packets. Small steps let the engine's timers fire and their work finish in between,
        // as they would in real time.
        for (auto t = 0ms; t < span; t += 100ms) {
            media->pc()->packetsReceived += 5;
            clock.advance(100ms);
            settle();
        }
    }
    void stallFor(std::chrono::milliseconds span)
    {
        // The same steps with an unchanged packet count, which is how the engine sees stalled
        // media.
        for (auto t = 0ms; t < span; t += 100ms) {
            clock.advance(100ms);
            settle();
        }
    }
    // QCoro tasks start when they are called, so the work is already under way here. It may still
    // be suspended when this returns, for instance behind a gate, and then goes on after its
    // handle is gone.
    void call(QCoro::Task<> task)
    {
        Q_UNUSED(task);
        settle();
    }
    QString logText()
    {
        QFile file(dir.filePath("calls.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    // Initialised before the constructor body raises the level, so it holds the earlier value.
    LogLevel _previousLevel = Logger::globalLevel();
    FakeClock clock;
    QTemporaryDir dir;
    EventLog log;
    std::shared_ptr<FakeMediaEngine> media = std::make_shared<FakeMediaEngine>(&log);
    std::shared_ptr<FakeSignalling> signalling = std::make_shared<FakeSignalling>(&log);
    CallManagerStateNotifier state;
    Rtc rtc;
    std::shared_ptr<Logger> logger;
    std::map<MediaDeviceKind, QString> chosen;
    // Cleared by the test in which no source is chosen.
    QString screenSource = QStringLiteral("screen:0");
    QList<PeerConnectionState> reported;
    std::unique_ptr<RtcEngine> engine;
};

// Whether `expected` appears in `lines` in this order (other lines may lie between).
bool inOrder(const QStringList &lines, const QStringList &expected, QString *missing)
{
    qsizetype at = 0;
    for (const QString &line : expected) {
        // Searching from `at` allows other lines in between: for a, b, c the expectation a, c
        // passes, while c, a fails and reports a.
        const qsizetype found = lines.indexOf(line, at);
        if (found < 0) {
            *missing = line;
            return false;
        }
        // Moves past the match, so a line expected twice, such as "sendAnswer", must really occur
        // twice.
        at = found + 1;
    }
    return true;
}

struct SignallingCase
{
    // Describes the case to the reader; the generated test names use the index instead.
    const char *name;
    std::function<void(RtcEngineTest &)> run;
    // In this order.
    QStringList sequence;
    // Exactly this many lines start with each prefix.
    std::map<QString, int> counts;
};

// A static inside the function is built on first use, so it is ready whenever the test framework
// asks for the cases. The lambdas capture nothing and get the fixture as an argument, because no
// fixture exists yet at that time.
const std::vector<SignallingCase> &signallingCases()
{
    static const std::vector<SignallingCase> cases = {
        { "the first offer of a video call goes out once, after both tracks",
          [](RtcEngineTest &t) { t.startCall(CallType::VIDEO); },
          { "pc1 addTrack audio", "pc1 addTrack video", "pc1 createOffer", "pc1 setLocal offer",
            "startCall", "pc1 setRemote answer" },
          { { "startCall", 1 }, { "pc1 createOffer", 1 }, { "updateCall", 0 } } },
        { "an accepted call sends its first offer as an accept",
          [](RtcEngineTest &t) {
              auto &s = t;
              // The microphone is opened first, as for a call that is still ringing, and accepting
              // then uses those tracks.
              s.call(s.engine->initLocalStream(CallType::AUDIO));
              s.call(s.engine->acceptCall());
          },
          { "pc1 addTrack audio", "pc1 createOffer", "acceptCall", "pc1 setRemote answer" },
          { { "acceptCall", 1 }, { "startCall", 0 } } },
        { "a server candidate during the own offer waits for the answer",
          [](RtcEngineTest &t) {
              auto &s = t;
              // Holds back the server's answer, so the engine's own offer stays open until reply
              // is called.
              s.signalling->autoReply = false;
              s.startCall();
              // A peer connection takes candidates only once it has a remote description, so
              // server1 has to be kept until the answer is applied. server2, sent after it, goes
              // straight in.
              s.call(s.engine->processCandidate(Candidate { "0", "server1", 0 }));
              s.signalling->reply();
              s.settle();
              s.call(s.engine->processCandidate(Candidate { "0", "server2", 0 }));
          },
          { "startCall", "pc1 setRemote answer", "pc1 addCandidate server1",
            "pc1 addCandidate server2" },
          { { "pc1 addCandidate", 2 } } },
        { "a server offer during the own offer is queued until stable",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.signalling->autoReply = false;
              s.startCall();
              // Both sides now have an offer open. Applying the server's offer at once would clash
              // with the own one, so it has to wait for the answer.
              s.call(s.engine->processOffer(QStringLiteral("server offer")));
              s.signalling->reply();
              s.settle();
          },
          { "startCall", "pc1 setRemote answer", "pc1 setRemote server offer", "pc1 createAnswer",
            "pc1 setLocal answer", "sendAnswer" },
          { { "sendAnswer", 1 } } },
        { "a server offer during the answer to another follows that answer",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              // The gate suspends the answer to the first server offer, so the second one arrives
              // in the middle of that exchange.
              s.media->pc()->answerGate = std::make_shared<AsyncEvent>();
              s.call(s.engine->processOffer(QStringLiteral("server offer 1")));
              s.call(s.engine->processOffer(QStringLiteral("server offer 2")));
              // The gate is taken out of the fake before it opens; otherwise it would still be in
              // place when the second answer is created.
              const auto gate = std::exchange(s.media->pc()->answerGate, nullptr);
              gate->complete();
              s.settle();
          },
          { "pc1 setRemote server offer 1", "pc1 createAnswer", "pc1 setLocal answer", "sendAnswer",
            "pc1 setRemote server offer 2", "pc1 createAnswer", "pc1 setLocal answer",
            "sendAnswer" },
          { { "sendAnswer", 2 } } },
        { "the camera turned on in a connected call renegotiates without ICE restart",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              // A count of zero for "pc1 createOffer restart" shows that the new track needs no
              // new ICE credentials.
              s.call(s.engine->enableVideo());
          },
          { "startCall", "manager Connected", "pc1 addTrack video", "pc1 createOffer", "updateCall",
            "pc1 setRemote answer" },
          { { "updateCall", 1 }, { "pc1 createOffer restart", 0 } } },
        { "the camera turned on while connecting goes out once the call is connected",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              // The track is added right away, but its offer has to wait: updateCall may follow
              // only after "manager Connected".
              s.call(s.engine->enableVideo());
              s.connect();
          },
          { "startCall", "pc1 addTrack video", "manager Connected", "pc1 createOffer",
            "updateCall" },
          { { "startCall", 1 }, { "updateCall", 1 } } },
        { "screen sharing from a video call drops the camera after the source is chosen",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall(CallType::VIDEO);
              s.connect();
              RtcEngine *engine = s.engine.get();
              // The callback drops the camera. The engine has to call it after a source is chosen
              // and before it adds the screen track, which the sequence checks.
              s.call(s.engine->enableScreenSharing([engine]() { return engine->disableVideo(); },
                                                   true));
              // Ending the sharing removes the screen track and sends a second update, hence the
              // count of 2.
              s.call(s.engine->disableScreenSharing());
          },
          { "manager Connected", "pc1 removeTrack video", "track camera1 stop",
            "pc1 addTrack video", "pc1 createOffer", "updateCall", "pc1 removeTrack video",
            "track screen stop", "updateCall" },
          { { "updateCall", 2 } } },
        { "closing the source dialog unchosen changes nothing",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall(CallType::VIDEO);
              s.connect();
              // With no source chosen, the callback must not run either, or the user would lose
              // the camera for nothing.
              s.screenSource.clear();
              RtcEngine *engine = s.engine.get();
              s.call(s.engine->enableScreenSharing([engine]() { return engine->disableVideo(); },
                                                   true));
          },
          { "manager Connected" },
          { { "pc1 removeTrack", 0 }, { "updateCall", 0 } } },
        { "stalled media makes the call reconnect with an ICE restart, flowing media ends it",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              // Media has to flow first, since a call that has received nothing yet is not treated
              // as stalled.
              s.flowFor(1s);
              // 3.5 s is long enough to report Disconnected and try an ICE restart, yet short of
              // the 10 s that rebuild the connection, so "pc2" must not appear.
              s.stallFor(3500ms);
              s.flowFor(1s);
          },
          { "manager Connected", "manager Disconnected", "pc1 createOffer restart", "updateCall",
            "manager Connected" },
          { { "manager Disconnected", 1 }, { "pc2", 0 }, { "manager Closed", 0 } } },
        { "media stalled for 10 s rebuilds the peer connection",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              s.flowFor(1s);
              // Goes past the 10 s limit by half a second, that is 105 steps. The old channel and
              // peer must be closed before pc2 gets its tracks.
              s.stallFor(10500ms);
              // Connects pc2. The rebuilt peer announces itself with updateCall, so the call as a
              // whole still has a single startCall.
              s.connect();
              s.flowFor(1s);
          },
          { "manager Connected", "manager Disconnected", "channel main close", "pc1 close",
            "pc1 dispose", "pc2 addTrack audio", "pc2 createOffer restart", "pc2 setLocal offer",
            "updateCall", "pc2 setRemote answer", "manager Connected" },
          { { "manager Failed", 0 }, { "manager Closed", 0 }, { "startCall", 1 } } },
        { "ICE failing on a connected call rebuilds it too",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              // Needs no clock: a failure on a call that was connected leads to the rebuild
              // directly, and the manager hears Disconnected, not Closed.
              s.media->pc()->setConnection(PeerConnectionState::Failed);
              s.settle();
          },
          { "manager Connected", "manager Disconnected", "pc1 close", "pc2 createOffer restart" },
          { { "manager Closed", 0 } } },
        { "a rebuilt connection that does not come up ends the call",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              s.flowFor(1s);
              s.stallFor(10500ms);
              // pc2 gets neither a candidate nor a connection in this second span. One rebuild is
              // all the engine tries, so the call ends and there is no pc3.
              s.stallFor(10500ms);
          },
          { "manager Disconnected", "pc2 createOffer restart", "manager Failed", "pc2 close",
            "manager Closed" },
          { { "pc3", 0 } } },
        { "a connected call that has received nothing yet (the others are rung) is no stall",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.connect();
              // Longer than the 10 s limit on purpose: the packet count has never risen, so the
              // wait is not a stall.
              s.stallFor(12s);
          },
          { "manager Connected" },
          { { "manager Disconnected", 0 }, { "pc2", 0 }, { "updateCall", 0 } } },
        { "a connection that fails before it was ever up is closed",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              // The call was never connected, so there is nothing to restore and the engine closes
              // it without a rebuild.
              s.media->pc()->setConnection(PeerConnectionState::Failed);
              s.settle();
          },
          { "manager Failed", "pc1 close", "pc1 dispose", "manager Closed" },
          { { "pc2", 0 } } },
        { "no candidate gathered in 5 s fails the call",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              // 51 steps of 100 ms, just past the 5 s allowed for a first candidate.
              s.stallFor(5100ms);
          },
          { "startCall", "manager Failed", "pc1 close", "manager Closed" },
          {} },
        { "a gathered candidate keeps the call",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall();
              s.media->pc()->gatherCandidate(QStringLiteral("relay1"));
              // The same span as in the case above, but with one candidate gathered. The prefix
              // "manager" with count 0 rules out any report at all.
              s.stallFor(5100ms);
          },
          { "startCall", "sendCandidate relay1" },
          { { "manager", 0 } } },
        { "dispose ends the media in order and reports closed",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.startCall(CallType::VIDEO);
              s.connect();
              // The remote video gives the second renderer, next to the local camera's, so that
              // disposing covers both sides.
              s.media->pc()->addRemoteStream(QStringLiteral("A"), true);
              s.call(s.engine->dispose());
          },
          { "track camera1 stop", "stream local dispose", "channel main close", "renderer1 dispose",
            "stream A dispose", "renderer2 dispose", "pc1 close", "pc1 dispose", "manager Closed" },
          { { "manager Closed", 1 } } },
        { "dispose drops what the next call must not get",
          [](RtcEngineTest &t) {
              auto &s = t;
              s.signalling->autoReply = false;
              s.startCall();
              // The candidate and the offer are both held back, as the own offer is still
              // unanswered. Disposing has to empty both queues, or the next call would apply them
              // to pc2.
              s.call(s.engine->processCandidate(Candidate { "0", "old", 0 }));
              s.call(s.engine->processOffer(QStringLiteral("old offer")));
              s.call(s.engine->dispose());
              // The answer to the first call arrives after its end; "pc1 setRemote" with count 0
              // shows that it is ignored.
              s.signalling->reply();
              s.settle();
              s.signalling->autoReply = true;
              s.startCall();
          },
          { "pc1 dispose", "manager Closed", "pc2 createOffer", "pc2 setRemote answer" },
          { { "pc2 addCandidate", 0 }, { "pc2 setRemote old offer", 0 }, { "pc1 setRemote", 0 } } },
        { "a muted microphone stays muted when the call connects",
          [](RtcEngineTest &t) {
              auto &s = t;
              // Muted before the call starts, so the track has to be switched off as soon as it
              // exists.
              s.state.toggleMicrophoneMute();
              s.startCall();
              s.connect();
              // Another second on the clock catches a late switch back to on after the call
              // connects.
              s.stallFor(1s);
          },
          { "track mic off", "manager Connected" },
          { { "track mic on", 0 } } },
    };
    return cases;
}

// Each case runs in a fresh fixture, so the numbering of peers, tracks and renderers starts again
// at 1.
class SignallingSequence : public RtcEngineTest,
                           public ::testing::WithParamInterface<SignallingCase>
{
};

TEST_P(SignallingSequence, Follows)
{
    const SignallingCase &c = GetParam();
    c.run(*this);
    QString missing;
    EXPECT_TRUE(inOrder(log.lines, c.sequence, &missing))
        << "missing or out of order: " << missing.toStdString() << "\n"
        << log.lines.join('\n').toStdString();
    // Counts go by prefix, so "pc1 createOffer" includes the restart offers too, and a count of 0
    // states that nothing of the kind happened.
    for (const auto &[prefix, count] : c.counts) {
        EXPECT_EQ(log.with(prefix).size(), count) << prefix.toStdString() << "\n"
                                                  << log.lines.join('\n').toStdString();
    }
}

// Names may hold only letters, digits and underscores, so the index is used instead of the
// sentence in `name`. A case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, SignallingSequence, ::testing::ValuesIn(signallingCases()),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(RtcEngineTest, CachedCandidatesAreCountedBeforeTheyAreAdded)
{
    signalling->autoReply = false;
    startCall();
    call(engine->processCandidate(Candidate { "0", "c1", 0 }));
    call(engine->processCandidate(Candidate { "0", "c2", 0 }));
    signalling->reply();
    settle();
    const QString text = logText();
    // The count must be taken while the cache is still full; a line written after adding them
    // would say 0.
    EXPECT_TRUE(text.contains("Cached candidates count: 2")) << text.toStdString();
    EXPECT_EQ(log.with("pc1 addCandidate"),
              QStringList({ "pc1 addCandidate c1", "pc1 addCandidate c2" }));
}

TEST_F(RtcEngineTest, StartAnswerRemovesIncompatibleAndMarksUndialledBusy)
{
    // With A, B and C invited, C is missing from the compatible list and is removed, while B is
    // compatible but not dialled and so becomes busy.
    signalling->startResponse.dialedReceivers = { "A" };
    signalling->startResponse.compatibleReceivers = { "A", "B" };
    // C's client cannot take part; B is compatible but the server did not dial it.
    startCall(CallType::AUDIO, { A, B, C });
    EXPECT_EQ(signalling->startRequests.at(0).receivers, QStringList({ "A", "B", "C" }));
    EXPECT_EQ(signalling->startRequests.at(0).clientVersion, QStringLiteral("3.1.0"));
    const CallMembers &members = state.value().members;
    EXPECT_EQ(members.ids(), QStringList({ "A", "B" }));
    EXPECT_EQ((*members.find(A))->status, CallMemberStatus::DIAL);
    EXPECT_EQ((*members.find(B))->status, CallMemberStatus::BUSY);
}

TEST_F(RtcEngineTest, StartCallRefusals)
{
    struct Case
    {
        Outcome outcome;
        CallState callState;
        CallMemberStatus memberStatus;
        bool disposed;
        bool alertStopped;
    };
    // Locked means busy members and a stopped alert, RemoteUpdate ends this engine's call, and
    // Failure leaves the call as it was, with only a log line.
    const Case cases[] = {
        { Outcome::Locked, CallState::BUSY, CallMemberStatus::BUSY, false, true },
        { Outcome::RemoteUpdate, CallState::CONNECTING, CallMemberStatus::DIAL, true, false },
        { Outcome::Failure, CallState::CONNECTING, CallMemberStatus::DIAL, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        // Also clears the "manager Closed" line that the dispose call at the end of the previous
        // round wrote, which would spoil the counts below.
        log.lines.clear();
        signalling->autoReply = false;
        startCall(CallType::AUDIO, { A, B });
        signalling->reply(c.outcome);
        settle();
        EXPECT_EQ(state.callState(), c.callState);
        EXPECT_EQ((*state.value().members.find(B))->status, c.memberStatus);
        EXPECT_EQ(log.with("manager Closed").size(), c.disposed ? 1 : 0);
        EXPECT_EQ(log.with("stopAlert").size(), c.alertStopped ? 1 : 0);
        // The fixture is shared by all rounds, so the engine and the state are both brought back
        // to idle before the next call.
        call(engine->dispose());
        state.reset();
    }
    EXPECT_TRUE(logText().contains("Start call error"));
}

TEST_F(RtcEngineTest, ChosenDevicesReachTheMediaEngine)
{
    chosen[MediaDeviceKind::audioinput] = QStringLiteral("mic-2");
    chosen[MediaDeviceKind::audiooutput] = QStringLiteral("speaker-3");
    chosen[MediaDeviceKind::videoinput] = QStringLiteral("/dev/video1");
    startCall(CallType::VIDEO);
    ASSERT_EQ(media->userMediaRequests.size(), 1);
    const Json &request = media->userMediaRequests.at(0);
    // The audio request carries two devices: deviceId names the output, while the microphone goes
    // into the optional sourceId.
    EXPECT_EQ(request["audio"]["deviceId"], "speaker-3");
    EXPECT_EQ(request["audio"]["optional"][0]["sourceId"], "mic-2");
    EXPECT_EQ(request["video"]["deviceId"], "/dev/video1");
    EXPECT_EQ(request["video"]["width"], 640);
    EXPECT_EQ(request["video"]["frameRate"], 25);

    chosen.clear();
    call(engine->dispose());
    startCall(CallType::AUDIO);
    // With no device chosen, the request shrinks to a plain true and leaves the selection to the
    // media engine.
    EXPECT_EQ(media->userMediaRequests.at(1), Json({ { "audio", true } }));
}

TEST_F(RtcEngineTest, PeerConnectionTakesTheSettingsAndNeverLogsTheCredential)
{
    startCall();
    connect();
    const Json &config = media->pc()->configuration;
    EXPECT_EQ(config["iceTransportPolicy"], "relay");
    EXPECT_EQ(config["iceServers"][0]["credential"], "s3cret-credential");
    // Disposing first makes sure that the lines logged while closing are searched as well.
    call(engine->dispose());
    EXPECT_FALSE(logText().contains("s3cret-credential"));
}

TEST_F(RtcEngineTest, NoLocalMediaLeavesTheCallWithoutPeerConnection)
{
    // Without local tracks there is nothing to offer, so the engine must neither open a peer
    // connection nor ring anyone.
    media->mediaAvailable = false;
    startCall();
    EXPECT_FALSE(engine->hasPeerConnection());
    EXPECT_TRUE(media->connections.empty());
    EXPECT_TRUE(log.with("startCall").isEmpty());
}

TEST_F(RtcEngineTest, RemoteTracksBecomeRenderersAndLevelStreams)
{
    startCall();
    connect();
    media->pc()->addRemoteStream(QStringLiteral("A"), true);
    // B sends audio only: it gets a level stream but no renderer.
    media->pc()->addRemoteStream(QStringLiteral("B"), false);
    settle();
    EXPECT_TRUE(log.lines.contains("manager added A"));
    ASSERT_TRUE(engine->renderers().contains("A"));
    EXPECT_FALSE(engine->renderers().contains("B"));
    EXPECT_TRUE((*state.value().members.find(A))->hasVideoTrack);

    QList<double> levelsOfB;
    engine->audioLevelStream("B")->listen([&](double level) { levelsOfB.append(level); });
    // Levels are keyed by track id, and the engine has to map "B-a" back to the stream of member
    // B.
    media->pc()->levels.insert("B-a", 0.5);
    media->pc()->levels.insert("A-a", 0.1);
    // One statistics period gives one reading, so the listener has exactly one value.
    clock.advance(RtcEngine::kStatsPeriod);
    settle();
    EXPECT_EQ(levelsOfB, QList<double>({ 0.5 }));
    EXPECT_DOUBLE_EQ(engine->audioLevelStream("A")->last(), 0.1);

    // The media server announces removed tracks on the data channel.
    media->pc()->channel->receive(
        R"({"type":"onRemoveTrack","data":{"streamId":"A","trackId":"A-v","trackKind":"video"}})");
    EXPECT_FALSE(engine->renderers().contains("A"));
    media->pc()->channel->receive(
        R"({"type":"onRemoveTrack","data":{"streamId":"B","trackId":"B-a","trackKind":"audio"}})");
    // Removing the last track of B takes its level stream away, so callers have to expect a null
    // pointer here.
    EXPECT_EQ(engine->audioLevelStream("B"), nullptr);
    // Text that is not JSON must be survived without an exception leaving the handler.
    media->pc()->channel->receive(QStringLiteral("not json"));
    EXPECT_TRUE(logText().contains("Data channel onRemoveTrack"));
}

TEST_F(RtcEngineTest, DisposeUserMediaReleasesARingingCallsMedia)
{
    // Opens the media as for an incoming call that is still ringing, so there is no peer
    // connection yet.
    call(engine->initLocalStream(CallType::VIDEO));
    ASSERT_NE(engine->localRenderer(), nullptr);
    engine->disposeUserMedia();
    EXPECT_EQ(engine->localStream(), nullptr);
    EXPECT_EQ(engine->localRenderer(), nullptr);
    // Exactly one stop for each track: the devices are released, and not twice.
    EXPECT_EQ(log.with("track mic stop").size(), 1);
    EXPECT_EQ(log.with("track camera1 stop").size(), 1);
    EXPECT_TRUE(media->connections.empty());
}

} // namespace
} // namespace vx::test
