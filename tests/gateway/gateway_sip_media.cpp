/*
 * Each call gets a GStreamer pipeline whose webrtcbin answers the offer, sends a tone as Opus and
 * discards what it receives, apart from telephone events, which are read first. The first offer of
 * a Call-ID builds and negotiates the pipeline; later ones reuse the stored answer with its
 * direction adapted. Candidates and keys arrive on GStreamer's threads: the former are gathered
 * under a mutex, the latter queued to the thread that created the call. Ending a call drops its
 * entry, and the call's destructor stops the pipeline. The define must precede the WebRTC header,
 * which warns without it.
 */
#define GST_USE_UNSTABLE_API
#include "gateway_sip_media.h"

#include "gateway_media_sdp.h"

#include "rtc/media/telephone_events.h"
#include "sip/sip_engine_media.h"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

namespace vx::gateway {

namespace {

// The payload type of the offer's first Opus format.
QString opusType(const QString &offer)
{
    for (const QString &line : offer.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("a=rtpmap:"))
            && line.contains(QStringLiteral("OPUS/48000"), Qt::CaseInsensitive))
            return line.mid(9).section(u' ', 0, 0);
    }
    return {};
}

// The payload type of the offer's telephone-event format of that clock, empty when none.
QString eventType(const QString &offer, int rate)
{
    // An offer may list the format once per clock. With 110 at 48000 and 126 at 8000, a rate of
    // 8000 gives "126".
    static const QRegularExpression map(QStringLiteral(R"(a=rtpmap:(\d+) telephone-event/(\d+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = map.globalMatch(offer); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(2).toInt() == rate)
            return match.captured(1);
    }
    return {};
}

// The answer of webrtcbin, which answers only the codec it sends, with the offer's
// telephone-event format added to its audio section.
QString withEventFormat(const QString &answer, const QString &type, int rate)
{
    QStringList lines = answer.split(QStringLiteral("\r\n"));
    int at = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("m=audio ")))
            lines[i] += u' ' + type;
        // The position ends up behind the last format line of the whole text, so the audio section
        // has to be the last one that has formats.
        if (lines[i].startsWith(QStringLiteral("a=rtpmap:"))
            || lines[i].startsWith(QStringLiteral("a=fmtp:")))
            at = i + 1;
    }
    if (at < 0)
        return answer;
    // Both lines go in at the same index, so the one inserted second ends up first: the rtpmap
    // stands before its fmtp. The range 0-15 covers the digits, star, hash and A to D.
    lines.insert(at, QStringLiteral("a=fmtp:%1 0-15").arg(type));
    lines.insert(at, QStringLiteral("a=rtpmap:%1 telephone-event/%2").arg(type).arg(rate));
    return lines.join(QStringLiteral("\r\n"));
}

// The answer of a call to an offer within it: the same media, the direction answering the
// offer's.
QString withAnswerDirection(const QString &answer, const QString &offer)
{
    // The direction is the mirror of the offer's: a hold with sendonly is answered recvonly, and a
    // resume with sendrecv stays sendrecv. The stored answer is not altered, so each new offer
    // starts from the original text.
    QString direction = QStringLiteral("a=sendrecv");
    if (offer.contains(QStringLiteral("a=sendonly")))
        direction = QStringLiteral("a=recvonly");
    else if (offer.contains(QStringLiteral("a=recvonly")))
        direction = QStringLiteral("a=sendonly");
    else if (offer.contains(QStringLiteral("a=inactive")))
        direction = QStringLiteral("a=inactive");
    QStringList lines = answer.split(QStringLiteral("\r\n"));
    for (QString &line : lines) {
        if (line == QStringLiteral("a=sendrecv") || line == QStringLiteral("a=sendonly")
            || line == QStringLiteral("a=recvonly") || line == QStringLiteral("a=inactive"))
            line = direction;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// Everything one call owns. GStreamer callbacks hold a raw pointer to it, so it must not go before
// its pipeline has stopped.
struct SipCalleeMedia::Call
{
    // Where the keys heard on a streaming thread reach the event loop.
    QObject context;
    std::function<void(QChar, int)> onKey;
    // The clock of the telephone-event format answered, 0 for none.
    int eventRate = 0;
    // The call holds its own reference to the pipeline. The webrtc pointer below is borrowed, as
    // that element belongs to the pipeline.
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    QString answer;
    // Guards the candidates, which webrtcbin adds from a thread of its own while start waits.
    QMutex mutex;
    QList<Candidate> candidates;
    // The streaming thread's: the timestamp of the last event heard to its end.
    std::optional<guint32> lastEvent;
    ~Call()
    {
        // Going to NULL ends the streaming threads, and this body runs before the members are
        // destroyed, so no callback meets a dead mutex or context. Keys still queued are dropped
        // with the context object.
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    // A streaming thread: an event's end packets (sent three times) give its key once.
    void heard(GstBuffer *buffer)
    {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
            return;
        const guint32 timestamp = gst_rtp_buffer_get_timestamp(&rtp);
        const auto *payload = static_cast<const guint8 *>(gst_rtp_buffer_get_payload(&rtp));
        // The payload holds the event code, a byte whose top bit marks the end, and a 16-bit
        // duration. The length is tested first so that a shorter payload is not read, and the
        // values are copied out because the pointer is void after the unmap.
        const bool complete = gst_rtp_buffer_get_payload_len(&rtp) >= 4 && (payload[1] & 0x80);
        const int code = complete ? payload[0] : -1;
        const int duration = complete ? (payload[2] << 8) | payload[3] : 0;
        gst_rtp_buffer_unmap(&rtp);
        // All packets of one event share its timestamp, so the repeated end packets stop here.
        if (!complete || lastEvent == timestamp || eventRate <= 0)
            return;
        lastEvent = timestamp;
        const QChar key = telephoneEventKey(code);
        if (key.isNull())
            return;
        // The duration counts ticks of the format's clock: 1600 at 8000 Hz is 200 ms.
        const int durationMs = int(qint64(duration) * 1000 / eventRate);
        QMetaObject::invokeMethod(
            &context,
            [this, key, durationMs] {
                if (onKey)
                    onKey(key, durationMs);
            },
            Qt::QueuedConnection);
    }
};

SipCalleeMedia::SipCalleeMedia() = default;
SipCalleeMedia::~SipCalleeMedia() = default;

bool SipCalleeMedia::available()
{
    // start calls this before it touches GStreamer, so the library is initialised here on first
    // use.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const char *name : { "webrtcbin", "opusenc", "rtpopuspay", "audiotestsrc" }) {
        GstElementFactory *factory = gst_element_factory_find(name);
        if (!factory)
            return false;
        gst_object_unref(factory);
    }
    return true;
}

std::optional<QString> SipCalleeMedia::answer(const QString &callId, const QString &offer)
{
    // A known Call-ID means an offer within the call. The pipeline runs on and webrtcbin is not
    // negotiated again.
    if (const auto call = _calls.value(callId))
        return withAnswerDirection(call->answer, offer);
    return start(callId, offer);
}

std::optional<QString> SipCalleeMedia::start(const QString &callId, const QString &offer)
{
    if (!available())
        return std::nullopt;
    const QString pt = opusType(offer);
    if (pt.isEmpty())
        return std::nullopt;
    // Until it is stored at the end, this pointer is the call's only owner, so each early return
    // below also stops and frees the pipeline.
    auto call = std::make_shared<Call>();
    call->onKey = [this, callId](QChar key, int durationMs) {
        if (_onKey)
            _onKey(callId, key, durationMs);
    };
    call->pipeline = gst_pipeline_new(nullptr);
    // A new pipeline comes with a floating reference; sinking it makes it the one that the
    // destructor gives back.
    gst_object_ref_sink(call->pipeline);
    call->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    gst_bin_add(GST_BIN(call->pipeline), call->webrtc);
    g_object_set(call->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    GObject *ice = nullptr;
    g_object_get(call->webrtc, "ice-agent", &ice, nullptr);
    // The libnice agent can be reached only where the ICE object has this property, and asking for
    // an absent one would log a warning.
    if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        for (const QString &local : std::as_const(_iceAddresses)) {
            NiceAddress address;
            nice_address_init(&address);
            // Addresses added here limit the host candidates to them; with none added, libnice
            // looks up the machine's interfaces itself. This has to happen before gathering
            // starts, and text that is no address is skipped.
            if (agent && nice_address_set_from_string(&address, local.toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
        }
        if (agent)
            g_object_unref(agent);
    }
    if (ice)
        g_object_unref(ice);
    Call *raw = call.get();
    g_signal_connect(
        call->webrtc, "on-ice-candidate",
        G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
            auto *c = static_cast<Call *>(data);
            QMutexLocker lock(&c->mutex);
            c->candidates.append({ QString(), QString::fromUtf8(candidate), int(mline) });
        }),
        raw);
    // What comes in is taken and dropped; the telephone events are listened to first.
    g_signal_connect(
        call->webrtc, "pad-added", G_CALLBACK(+[](GstElement *webrtc, GstPad *pad, gpointer data) {
            // The sink pad requested below for the tone raises this signal too and needs no
            // fakesink.
            if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                return;
            GstCaps *caps = gst_pad_get_current_caps(pad);
            const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            const char *encoding = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
            if (encoding && g_ascii_strcasecmp(encoding, "TELEPHONE-EVENT") == 0)
                gst_pad_add_probe(
                    pad, GST_PAD_PROBE_TYPE_BUFFER,
                    [](GstPad *, GstPadProbeInfo *info, gpointer call) {
                        static_cast<Call *>(call)->heard(GST_PAD_PROBE_INFO_BUFFER(info));
                        return GST_PAD_PROBE_OK;
                    },
                    data, nullptr);
            if (caps)
                gst_caps_unref(caps);
            // A received stream needs a sink, since pushing into an unlinked pad is a flow error.
            // It is added while the pipeline runs, so it must not wait for a first buffer (async)
            // or for the clock (sync), and its state has to be brought up to its parent's.
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "async", FALSE, "sync", FALSE, nullptr);
            GstElement *bin = GST_ELEMENT(gst_element_get_parent(webrtc));
            gst_bin_add(GST_BIN(bin), sink);
            gst_element_sync_state_with_parent(sink);
            GstPad *in = gst_element_get_static_pad(sink, "sink");
            gst_pad_link(pad, in);
            gst_object_unref(in);
            gst_object_unref(bin);
        }),
        raw);
    // The tone uses the payload type of the offer: 111 there gives pt=111 and payload=111 here.
    // The fixed caps let webrtcbin know the codec before the first buffer.
    const QString caps
        = QStringLiteral(
              "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=%1")
              .arg(pt);
    GError *error = nullptr;
    // TRUE exposes the unlinked end of the chain as the bin's "src" pad, which is linked to
    // webrtcbin below.
    GstElement *tone = gst_parse_bin_from_description(
        QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.6 ! audioconvert ! "
                       "audioresample ! opusenc ! rtpopuspay pt=%1 ! capsfilter caps=\"%2\"")
            .arg(pt, caps)
            .toUtf8()
            .constData(),
        TRUE, &error);
    if (!tone) {
        g_clear_error(&error);
        return std::nullopt;
    }
    gst_bin_add(GST_BIN(call->pipeline), tone);
    GstPadTemplate *templ
        = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(call->webrtc), "sink_%u");
    GstPad *sink = gst_element_request_pad(call->webrtc, templ, "sink_0", nullptr);
    GstPad *out = gst_element_get_static_pad(tone, "src");
    gst_pad_link(out, sink);
    gst_object_unref(out);
    gst_object_unref(sink);
    // webrtcbin has to be out of the NULL state before it takes descriptions. The tone is linked
    // by now, so the answer includes the audio to send.
    gst_element_set_state(call->pipeline, GST_STATE_PLAYING);

    if (!applyDescription(call->webrtc, "set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, offer))
        return std::nullopt;
    std::optional<QString> answerText = createDescription(call->webrtc, "create-answer", "answer");
    if (!answerText)
        return std::nullopt;
    // The format is added before the answer becomes the local description, so webrtcbin and the
    // peer work from the same formats. The clock is set here too, as heard ignores events while it
    // is 0.
    if (const QString type = eventType(offer, _eventRate); _eventRate > 0 && !type.isEmpty()) {
        answerText = withEventFormat(*answerText, type, _eventRate);
        call->eventRate = _eventRate;
    }
    if (!applyDescription(call->webrtc, "set-local-description", GST_WEBRTC_SDP_TYPE_ANSWER,
                          *answerText))
        return std::nullopt;
    // SIP has no trickle: the answer waits for the gathering (on loopback, moments).
    for (int i = 0; i < 150; ++i) {
        GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
        g_object_get(call->webrtc, "ice-gathering-state", &state, nullptr);
        if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
            break;
        QThread::msleep(20);
    }
    QList<Candidate> candidates;
    {
        // Gathering may still be running after a timeout, so the list is copied under the lock.
        QMutexLocker lock(&call->mutex);
        candidates = call->candidates;
    }
    call->answer = sip::withCandidates(*answerText, candidates, true);
    // Only a finished call is stored, so after a failure the next offer with this Call-ID starts
    // afresh.
    _calls.insert(callId, call);
    return call->answer;
}

void SipCalleeMedia::end(const QString &callId)
{
    // Dropping the entry releases the call, whose destructor stops the pipeline. An unknown or
    // already ended Call-ID does nothing.
    _calls.remove(callId);
}

} // namespace vx::gateway
