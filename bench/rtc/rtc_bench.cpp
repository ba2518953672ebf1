// Call set-up time, relay-only through coturn on loopback: from the start of a call (which sends
// the first offer) to the first decoded audio buffer at the answerer. The call manager from
// startOutgoingCall, the peer-connection engine over the media engine, and two bare webrtcbin
// pipelines doing the same offer and answer, in the same run: the median of 10 calls each,
// alternating. Targets: engine ≤ 1.3 × bare; the call manager ≤ 400 ms. Then calls between two
// programs through the test gateway's media server: from the caller's startOutgoingCall to the
// callee's first decoded audio (the callee takes the call at once), and to its first buffer
// carrying the caller's tone; quoted against the engine's figure of the same run.
//
//   build/bench/rtc/rtc_bench [calls]

#define GST_USE_UNSTABLE_API
#include "fake_call_parts.h"
#include "gateway_calls.h"
#include "loopback_server.h"
#include "median_reporter.h"
#include "turn_relay.h"

#include "rtc/gst/gst_media_engine.h"
#include "rtc/rtc_engine.h"
#include "rtc/server_mixing_call_manager.h"
#include "system/logger.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>

namespace {

using namespace vx;
using vx::test::LoopbackServer;
using vx::test::TurnRelay;

// The longest wait for audio or for a call's end, in milliseconds. A call that runs into it
// returns -1, which stops the whole run.
constexpr int kWaitMs = 30000;

// Finishes without suspending, for the connection-state hook, which has to return a task although
// nothing here acts on the state.
QCoro::Task<> done()
{
    co_return;
}

// The relayed configuration, the test media and the one-member media server of a call.
struct Loopback
{
    explicit Loopback(TurnRelay &relay)
    {
        // The relay is the only ICE server, and the same configuration is handed to the media
        // server below, so both ends of the call go through the same coturn.
        rtc.pcConfiguration.iceServers = QList<TurnServer> { TurnServer {
            { relay.url() }, TurnRelay::kUser, TurnRelay::kPassword } };
        GstMediaOptions options;
        options.testSources = true;
        options.iceAddress = QStringLiteral("127.0.0.1");
        media = std::make_shared<GstMediaEngine>(options);
        server = std::make_shared<LoopbackServer>(media, rtc.pcConfiguration.toMap());
        server->sendVideo = false;
    }
    Rtc rtc;
    std::shared_ptr<GstMediaEngine> media;
    std::shared_ptr<LoopbackServer> server;
};

// One call through RtcEngine; milliseconds, or a negative value when no audio arrived.
double engineCall(TurnRelay &relay, const QString &logPath)
{
    // Everything is built before the timer starts, so the figure covers startCall and what follows
    // it, and none of the set-up of media, server or engine.
    Loopback loopback(relay);
    const Rtc &rtc = loopback.rtc;
    auto media = loopback.media;
    auto server = loopback.server;
    CallManagerStateNotifier state;
    RtcEngine::Setup setup;
    setup.media = media;
    setup.signalling = server;
    setup.logger = std::make_shared<Logger>(Module::CALLS, logPath, 0);
    // The engine gets a plain pointer to this local notifier, which therefore has to outlive it:
    // it is declared earlier, and the engine is reset explicitly before the function returns.
    setup.state = &state;
    setup.config = rtc;
    setup.onConnectionState = [](PeerConnectionState) {
        return done();
    };
    auto engine = std::make_unique<RtcEngine>(std::move(setup));
    // A non-owning link from the server back to the engine. It is set before startCall, because
    // the exchange of offer and answer begins there.
    server->client = engine.get();
    CallManagerStateNotifier::InitCall init;
    ContactState a;
    a.serverId = QStringLiteral("A");
    init.contacts = { a };
    state.initCall(init);

    QElapsedTimer timer;
    timer.start();
    engine->startCall(CallType::AUDIO, std::nullopt);
    // qWaitFor runs the event loop between its checks, which the engine needs to make progress.
    // The time is read after the check that succeeds, so it can lie one polling step behind the
    // buffer itself.
    const bool heard = QTest::qWaitFor([&] { return server->audioFromClient() > 0; }, kWaitMs);
    const double ms = timer.nsecsElapsed() / 1e6;
    engine->dispose();
    engine.reset();
    // Both references held here go straight after the engine, with no turn of the event loop in
    // between, so the server does not linger with a link to an engine that is gone.
    server.reset();
    loopback.server.reset();
    // Gives work left over from the teardown the event loop for a while, so that it does not run
    // into the next measured call.
    QTest::qWait(300);
    return heard ? ms : -1;
}

// One call through ServerMixingCallManager over RtcEngine, from startOutgoingCall.
double managerCall(TurnRelay &relay, const QString &logPath)
{
    Loopback loopback(relay);
    auto logger = std::make_shared<Logger>(Module::CALLS, logPath, 0);
    auto host = std::make_shared<vx::test::FakeCallHost>();
    host->own.serverId = QStringLiteral("own");
    ServerMixingCallManager::Setup setup;
    // The factory captures the loopback and the logger by reference, so the manager must not
    // outlive them. It is reset below while both still exist.
    setup.makeEngine = [&](CallEngineHooks hooks) {
        return vx::test::makeLoopbackEngine(std::move(hooks), loopback.media, loopback.server,
                                            logger, loopback.rtc);
    };
    setup.api = std::make_shared<vx::test::FakeCallApi>();
    setup.sounds = std::make_shared<vx::test::FakeCallSounds>();
    setup.logger = logger;
    setup.host = host;
    auto manager = std::make_unique<ServerMixingCallManager>(std::move(setup));
    ContactState a;
    a.serverId = QStringLiteral("A");

    QElapsedTimer timer;
    timer.start();
    manager->startOutgoingCall({ a }, CallType::AUDIO);
    const bool heard
        = QTest::qWaitFor([&] { return loopback.server->audioFromClient() > 0; }, kWaitMs);
    const double ms = timer.nsecsElapsed() / 1e6;
    manager->hangup();
    // The call has to reach FREE before the manager is destroyed. One that was heard but never
    // ended counts as failed and returns -1, so its time does not enter the median.
    const bool ended
        = QTest::qWaitFor([&] { return manager->state().callState() == CallState::FREE; }, kWaitMs);
    manager.reset();
    loopback.server.reset();
    QTest::qWait(300);
    return heard && ended ? ms : -1;
}

// Two webrtcbin pipelines wired to each other directly, on GStreamer's threads.
struct BareCall
{
    // Both pipelines are created by start() and released by stop(), which must run before the
    // struct goes away, since the signal handlers and the probe hold a plain pointer to it.
    GstElement *offerer = nullptr;
    GstElement *answerer = nullptr;
    GstElement *offerBin = nullptr;
    GstElement *answerBin = nullptr;
    // Time of the first decoded buffer, counted from the timer's start; 0 means none yet. It is
    // atomic because a streaming thread writes it while the main thread polls it.
    std::atomic<qint64> decodedNs { 0 };
    QElapsedTimer timer;

    // Returns a new reference that each caller has to release. The name is the one start() gives
    // the element.
    static GstElement *webrtcOf(GstElement *pipeline)
    {
        return gst_bin_get_by_name(GST_BIN(pipeline), "w");
    }

    static void configure(GstElement *webrtc, TurnRelay &relay)
    {
        // With the relay policy webrtcbin uses relayed candidates alone. Otherwise two pipelines
        // on one machine could connect directly, and the figure would not compare with the relayed
        // engine calls.
        g_object_set(webrtc, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY,
                     "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_BALANCED, nullptr);
        const QString uri = QStringLiteral("turn://%1:%2@127.0.0.1:%3")
                                .arg(TurnRelay::kUser, TurnRelay::kPassword)
                                .arg(relay.port());
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", uri.toUtf8().constData(), &added);
        GObject *ice = nullptr;
        // The NiceAgent sits inside webrtcbin's own ICE object, hence the two steps. Both reads
        // return references, which are released at the end.
        g_object_get(webrtc, "ice-agent", &ice, nullptr);
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        NiceAddress address;
        nice_address_init(&address);
        nice_address_set_from_string(&address, "127.0.0.1");
        // Limits gathering to loopback, where the relay is reached. Left to itself, libnice takes
        // the machine's other interfaces and skips loopback.
        nice_agent_add_local_address(agent, &address);
        g_object_unref(agent);
        g_object_unref(ice);
    }

    static GstElement *sender()
    {
        // TRUE exposes the unlinked end of the chain as a pad named "src", which linkSender looks
        // up. The closing caps state codec and payload type, so webrtcbin can describe the stream
        // in its SDP before a packet has passed.
        return gst_parse_bin_from_description(
            "audiotestsrc is-live=true wave=sine volume=0.4 ! audioconvert ! audioresample ! "
            "volume ! opusenc frame-size=20 ! rtpopuspay pt=96 ! "
            "application/x-rtp,media=audio,encoding-name=OPUS,payload=96",
            TRUE, nullptr);
    }

    static void linkSender(GstElement *pipeline, GstElement *bin)
    {
        GstElement *webrtc = webrtcOf(pipeline);
        // The pipeline takes ownership of the bin here. Requesting a sink pad then makes webrtcbin
        // create a transceiver, which is what puts an audio section into the offer or answer.
        gst_bin_add(GST_BIN(pipeline), bin);
        GstPad *sink = gst_element_request_pad_simple(webrtc, "sink_%u");
        GstPad *src = gst_element_get_static_pad(bin, "src");
        gst_pad_link(src, sink);
        gst_object_unref(src);
        gst_object_unref(sink);
        gst_object_unref(webrtc);
    }

    void start(TurnRelay &relay)
    {
        offerer = gst_pipeline_new(nullptr);
        answerer = gst_pipeline_new(nullptr);
        for (GstElement *pipeline : { offerer, answerer }) {
            GstElement *webrtc = gst_element_factory_make("webrtcbin", "w");
            gst_bin_add(GST_BIN(pipeline), webrtc);
            configure(webrtc, relay);
        }
        GstElement *wa = webrtcOf(offerer);
        GstElement *wb = webrtcOf(answerer);
        // Each side's candidates go directly to the other side, on GStreamer's threads. Some may
        // arrive before the remote description is set; webrtcbin keeps those until it is.
        g_signal_connect(wa, "on-ice-candidate",
                         G_CALLBACK(+[](GstElement *, guint mline, gchar *c, gpointer data) {
                             GstElement *other = webrtcOf(static_cast<BareCall *>(data)->answerer);
                             g_signal_emit_by_name(other, "add-ice-candidate", mline, c);
                             gst_object_unref(other);
                         }),
                         this);
        g_signal_connect(wb, "on-ice-candidate",
                         G_CALLBACK(+[](GstElement *, guint mline, gchar *c, gpointer data) {
                             GstElement *other = webrtcOf(static_cast<BareCall *>(data)->offerer);
                             g_signal_emit_by_name(other, "add-ice-candidate", mline, c);
                             gst_object_unref(other);
                         }),
                         this);
        g_signal_connect(
            wb, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                // The sink pad that linkSender requests on the answerer is announced through this
                // signal too; only source pads carry received media.
                if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                    return;
                auto *call = static_cast<BareCall *>(data);
                GstElement *decode = gst_parse_bin_from_description(
                    "rtpopusdepay ! opusdec ! audioconvert ! fakesink sync=true", TRUE, nullptr);
                gst_bin_add(GST_BIN(call->answerer), decode);
                // A bin added to a running pipeline does not follow its state by itself. It is
                // brought up before the link, so that the first packets meet an active pad.
                gst_element_sync_state_with_parent(decode);
                GstPad *sink = gst_element_get_static_pad(decode, "sink");
                gst_pad_link(pad, sink);
                gst_object_unref(sink);
                GstElement *dec = nullptr;
                // The parser numbers the elements, as in opusdec0, so the decoder is found by its
                // name's prefix. It needs a reference of its own, because resetting the value
                // drops the one from the iterator.
                GstIterator *it = gst_bin_iterate_elements(GST_BIN(decode));
                GValue item = G_VALUE_INIT;
                while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                    GstElement *e = GST_ELEMENT(g_value_get_object(&item));
                    if (g_str_has_prefix(GST_OBJECT_NAME(e), "opusdec"))
                        dec = GST_ELEMENT(gst_object_ref(e));
                    g_value_reset(&item);
                }
                g_value_unset(&item);
                gst_iterator_free(it);
                GstPad *out = gst_element_get_static_pad(dec, "src");
                // The probe sits on the decoder's output, so depayloading and decoding are part of
                // the time. It removes itself after one buffer, and the exchange writes only over
                // 0: once 160,000,000 is stored, a later 180,000,000 changes nothing.
                gst_pad_add_probe(
                    out, GST_PAD_PROBE_TYPE_BUFFER,
                    [](GstPad *, GstPadProbeInfo *, gpointer d) {
                        auto *c = static_cast<BareCall *>(d);
                        qint64 expected = 0;
                        c->decodedNs.compare_exchange_strong(expected, c->timer.nsecsElapsed());
                        return GST_PAD_PROBE_REMOVE;
                    },
                    call, nullptr);
                gst_object_unref(out);
                gst_object_unref(dec);
            }),
            this);
        // Fires once the offerer is running with its sender linked. The promise's callback is a
        // plain C function, so the BareCall travels as user data to onOffer().
        g_signal_connect(wa, "on-negotiation-needed", G_CALLBACK(+[](GstElement *w, gpointer data) {
                             GstPromise *p = gst_promise_new_with_change_func(
                                 [](GstPromise *promise, gpointer d) {
                                     static_cast<BareCall *>(d)->onOffer(promise);
                                 },
                                 data, nullptr);
                             g_signal_emit_by_name(w, "create-offer", nullptr, p);
                         }),
                         this);
        gst_object_unref(wa);
        gst_object_unref(wb);
        // The answerer's sender is there before the offer, as the engine's server does it.
        linkSender(answerer, sender());
        // Starting both pipelines and building the offerer's sender fall inside the measured time.
        timer.start();
        // The answerer goes first: the offerer negotiates as soon as it plays, and its offer must
        // find a running peer.
        gst_element_set_state(answerer, GST_STATE_PLAYING);
        linkSender(offerer, sender());
        gst_element_set_state(offerer, GST_STATE_PLAYING);
    }

    // Called from a GStreamer thread when the offer is ready. The structure hands out a copy of
    // the description, so it stays valid after the promise is released and is freed here once both
    // sides have been given it.
    void onOffer(GstPromise *promise)
    {
        GstWebRTCSessionDescription *offer = nullptr;
        gst_structure_get(gst_promise_get_reply(promise), "offer",
                          GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
        gst_promise_unref(promise);
        GstElement *wa = webrtcOf(offerer);
        GstElement *wb = webrtcOf(answerer);
        // No promise is passed, as nothing waits for these steps. webrtcbin works through its
        // requests in order, so the answer requested below is made after the remote offer has been
        // applied.
        g_signal_emit_by_name(wa, "set-local-description", offer, nullptr);
        g_signal_emit_by_name(wb, "set-remote-description", offer, nullptr);
        gst_webrtc_session_description_free(offer);
        GstPromise *p = gst_promise_new_with_change_func(
            [](GstPromise *answerPromise, gpointer d) {
                static_cast<BareCall *>(d)->onAnswer(answerPromise);
            },
            this, nullptr);
        g_signal_emit_by_name(wb, "create-answer", nullptr, p);
        gst_object_unref(wa);
        gst_object_unref(wb);
    }

    void onAnswer(GstPromise *promise)
    {
        GstWebRTCSessionDescription *answer = nullptr;
        gst_structure_get(gst_promise_get_reply(promise), "answer",
                          GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        gst_promise_unref(promise);
        GstElement *wa = webrtcOf(offerer);
        GstElement *wb = webrtcOf(answerer);
        // The mirror of onOffer(): the answer is local to the answerer and remote to the offerer.
        // With it both sides have both descriptions and the connection can complete.
        g_signal_emit_by_name(wb, "set-local-description", answer, nullptr);
        g_signal_emit_by_name(wa, "set-remote-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
        gst_object_unref(wa);
        gst_object_unref(wb);
    }

    void stop()
    {
        for (GstElement *pipeline : { offerer, answerer }) {
            GstElement *webrtc = webrtcOf(pipeline);
            // Removes the handlers connected with this object as their data, before the teardown,
            // so that no late candidate or pad reaches a peer being taken down.
            g_signal_handlers_disconnect_by_data(webrtc, this);
            GObject *ice = nullptr;
            g_object_get(webrtc, "ice-agent", &ice, nullptr);
            NiceAgent *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            // Closing is asynchronous because the agent has to tell the TURN server to give up its
            // allocations. The wait after the loop leaves time for that before the pipelines stop.
            nice_agent_close_async(agent, nullptr, nullptr);
            g_object_unref(agent);
            g_object_unref(ice);
            gst_object_unref(webrtc);
        }
        QTest::qWait(100);
        for (GstElement *pipeline : { offerer, answerer }) {
            // An element must be in the NULL state before its last reference goes. The change also
            // ends the streaming threads that could still use this object.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
};

double bareCall(TurnRelay &relay)
{
    BareCall call;
    call.start(relay);
    const bool heard = QTest::qWaitFor([&] { return call.decodedNs.load() > 0; }, kWaitMs);
    // Takes the time stored by the probe, not the current one, so the polling interval adds
    // nothing to it.
    const double ms = call.decodedNs.load() / 1e6;
    call.stop();
    // Together with the 100 ms inside stop() this makes the same 300 ms pause that follows the
    // other two kinds of call.
    QTest::qWait(200);
    return heard ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument there are 10 calls. "0", "-5" and "abc" all end up as 1, so the medians
    // below have at least one value.
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (!GstMediaEngine::ensureInitialized()) {
        std::fprintf(stderr, "webrtcbin or a codec is missing\n");
        return 1;
    }
    TurnRelay relay;
    if (!relay.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(relay.error()));
        return 1;
    }
    QTemporaryDir dir;
    // The first call of a process pays for loading the plugins: one of each before measuring.
    managerCall(relay, dir.filePath("warm.log"));
    engineCall(relay, dir.filePath("warm.log"));
    bareCall(relay);
    std::vector<double> manager;
    std::vector<double> engine;
    std::vector<double> bare;
    // Taking the three kinds in turn spreads a change in the machine's load over all of them,
    // which keeps their ratio meaningful.
    for (int i = 0; i < calls; ++i) {
        const double m = managerCall(relay, dir.filePath("calls.log"));
        const double e = engineCall(relay, dir.filePath("calls.log"));
        const double b = bareCall(relay);
        std::printf("call %2d: call manager %7.1f ms, engine %7.1f ms, bare webrtcbin %7.1f ms\n",
                    i + 1, m, e, b);
        // One failed call ends the run, since a -1 among the times would pull the median down and
        // look like a fast call.
        if (m < 0 || e < 0 || b < 0) {
            std::fprintf(stderr, "a call carried no audio\n");
            return 1;
        }
        manager.push_back(m);
        engine.push_back(e);
        bare.push_back(b);
    }
    // Started only after the in-process calls, so that the gateway and the driver programs do not
    // compete with them for the processor.
    vx::bench::GatewayCalls programs;
    if (!programs.start(relay)) {
        std::fprintf(stderr, "the gateway or a call driver did not start\n");
        return 1;
    }
    // An unmeasured first call, whose figures are ignored: the drivers are processes of their own
    // and have not gained from the warm-up above.
    programs.call();
    std::vector<double> heard;
    std::vector<double> toned;
    for (int i = 0; i < calls; ++i) {
        const vx::bench::GatewayCalls::Figures figures = programs.call();
        std::printf("gateway call %2d: first audio %7.1f ms, first tone %7.1f ms\n", i + 1,
                    figures.heardMs, figures.toneMs);
        if (figures.heardMs < 0 || figures.toneMs < 0) {
            std::fprintf(stderr, "a call through the gateway carried no audio\n");
            return 1;
        }
        heard.push_back(figures.heardMs);
        toned.push_back(figures.toneMs);
    }
    const double medianManager = vx::bench::median(manager);
    const double medianEngine = vx::bench::median(engine);
    const double medianBare = vx::bench::median(bare);
    // Medians of 260 and 200 ms give 1.30 and meet the target. The test uses the unrounded value,
    // so 1.304 prints as 1.30 and still counts as missed.
    const double ratio = medianEngine / medianBare;
    std::printf("median of %d calls, start to first decoded audio: call manager %.1f ms%s, "
                "engine %.1f ms, bare webrtcbin %.1f ms, engine/bare %.2f%s\n",
                calls, medianManager,
                medianManager <= 400 ? " (target <= 400 ms met)" : " (target <= 400 ms MISSED)",
                medianEngine, medianBare, ratio,
                ratio <= 1.3 ? "  target <= 1.30 met" : "  target <= 1.30 MISSED");
    const double medianHeard = vx::bench::median(heard);
    std::printf("median of %d calls between programs through the gateway, startOutgoingCall to "
                "the callee's first decoded audio: %.1f ms%s (%.2f x the engine's %.1f ms), to "
                "the caller's tone at the callee: %.1f ms\n",
                calls, medianHeard,
                medianHeard <= 400 ? " (target <= 400 ms met)" : " (target <= 400 ms MISSED)",
                medianHeard / medianEngine, medianEngine, vx::bench::median(toned));
    // A missed target shows only in the printed text. The exit code is 1 when something did not
    // start or a call carried no audio.
    return 0;
}
