#define GST_USE_UNSTABLE_API
#include "gateway_sip_media.h"

#include "sip/sip_engine_media.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QMutex>
#include <QStringList>
#include <QThread>

namespace vx::gateway {

namespace {

GstStructure *awaitReply(GstElement *webrtc, const char *signal, gpointer argument)
{
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, signal, argument, promise);
    GstStructure *reply = nullptr;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *given = gst_promise_get_reply(promise);
        reply = given ? gst_structure_copy(given) : nullptr;
    }
    gst_promise_unref(promise);
    return reply;
}

bool failed(GstStructure *reply)
{
    // A success may reply with no structure at all.
    const bool error = reply && gst_structure_has_field(reply, "error");
    if (reply)
        gst_structure_free(reply);
    return error;
}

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

} // namespace

struct SipCalleeMedia::Call
{
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    QMutex mutex;
    QList<Candidate> candidates;
    ~Call()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
};

SipCalleeMedia::SipCalleeMedia() = default;
SipCalleeMedia::~SipCalleeMedia() = default;

bool SipCalleeMedia::available()
{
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
    if (!available())
        return std::nullopt;
    const QString pt = opusType(offer);
    if (pt.isEmpty())
        return std::nullopt;
    end(callId);
    auto call = std::make_shared<Call>();
    call->pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(call->pipeline);
    call->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    gst_bin_add(GST_BIN(call->pipeline), call->webrtc);
    g_object_set(call->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    GObject *ice = nullptr;
    g_object_get(call->webrtc, "ice-agent", &ice, nullptr);
    if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        NiceAddress address;
        nice_address_init(&address);
        if (agent && nice_address_set_from_string(&address, "127.0.0.1"))
            nice_agent_add_local_address(agent, &address);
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
    // What comes in is taken and dropped.
    g_signal_connect(call->webrtc, "pad-added",
                     G_CALLBACK(+[](GstElement *webrtc, GstPad *pad, gpointer) {
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                             return;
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
                     nullptr);
    const QString caps
        = QStringLiteral(
              "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=%1")
              .arg(pt);
    GError *error = nullptr;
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
    gst_element_set_state(call->pipeline, GST_STATE_PLAYING);

    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(offer.toUtf8().constData(), &sdp) != GST_SDP_OK)
        return std::nullopt;
    GstWebRTCSessionDescription *remote
        = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
    const bool set = !failed(awaitReply(call->webrtc, "set-remote-description", remote));
    gst_webrtc_session_description_free(remote);
    if (!set)
        return std::nullopt;
    GstStructure *reply = awaitReply(call->webrtc, "create-answer", nullptr);
    GstWebRTCSessionDescription *local = nullptr;
    const bool made = reply
        && gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &local, nullptr)
        && local;
    if (reply)
        gst_structure_free(reply);
    if (!made)
        return std::nullopt;
    const bool applied = !failed(awaitReply(call->webrtc, "set-local-description", local));
    gchar *text = gst_sdp_message_as_text(local->sdp);
    const QString answerText = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(local);
    if (!applied)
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
        QMutexLocker lock(&call->mutex);
        candidates = call->candidates;
    }
    _calls.insert(callId, call);
    return sip::withCandidates(answerText, candidates, true);
}

void SipCalleeMedia::end(const QString &callId)
{
    _calls.remove(callId);
}

} // namespace vx::gateway
