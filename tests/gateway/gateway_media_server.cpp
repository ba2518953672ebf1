#define GST_USE_UNSTABLE_API
#include "gateway_media_server.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <cstdio>

namespace vx::gateway {

namespace {

std::atomic<int> peerSerial { 0 };

// VX_MEDIA_SERVER_TRACE=1 prints what the media server does, for a failing call test.
void trace(const QString &line)
{
    static const bool on = qEnvironmentVariableIsSet("VX_MEDIA_SERVER_TRACE");
    if (on)
        std::fprintf(stderr, "media server: %s\n", qPrintable(line));
}

void post(QObject *context, std::function<void()> f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// Emits one of webrtcbin's promise-taking signals and waits for the reply (a copy, or none).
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
    bool error = reply && gst_structure_has_field(reply, "error");
    if (reply)
        gst_structure_free(reply);
    return error;
}

// Applies a session description; false when it does not parse or webrtcbin refuses it.
bool applyDescription(GstElement *webrtc, const char *signal, GstWebRTCSDPType type,
                      const QString &text)
{
    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(text.toUtf8().constData(), &sdp) != GST_SDP_OK)
        return false;
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(type, sdp);
    const bool ok = !failed(awaitReply(webrtc, signal, description));
    gst_webrtc_session_description_free(description);
    return ok;
}

// Creates an offer or an answer, sets it as the local description and gives its text.
std::optional<QString> describeLocal(GstElement *webrtc, const char *signal, const char *field)
{
    GstStructure *reply = awaitReply(webrtc, signal, nullptr);
    GError *error = nullptr;
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
        trace(
            QStringLiteral("%1: %2").arg(QLatin1String(signal), QString::fromUtf8(error->message)));
        g_error_free(error);
    }
    GstWebRTCSessionDescription *description = nullptr;
    const bool made = reply
        && gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                             nullptr)
        && description;
    if (reply)
        gst_structure_free(reply);
    if (!made)
        return std::nullopt;
    const bool set = !failed(awaitReply(webrtc, "set-local-description", description));
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    if (!set)
        return std::nullopt;
    return out;
}

QString iceUfrag(const QString &sdp)
{
    for (const QString &line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("a=ice-ufrag:")))
            return line.mid(12);
    }
    return {};
}

// The media sections of a session description, each as its lines.
QList<QStringList> mediaSections(const QString &sdp, QStringList *session = nullptr)
{
    QList<QStringList> sections;
    for (const QString &line : sdp.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("m=")))
            sections.append(QStringList());
        if (sections.isEmpty()) {
            if (session)
                session->append(line);
        } else {
            sections.last().append(line);
        }
    }
    return sections;
}

// The mids of the sections on which the offer's sender sends video.
QStringList videoSendingMids(const QString &offer)
{
    QStringList mids;
    for (const QStringList &section : mediaSections(offer)) {
        if (!section.first().startsWith(QLatin1String("m=video ")))
            continue;
        // Port 0 rejects a section, unless it rides on the bundle's transport.
        if (section.first().startsWith(QLatin1String("m=video 0 "))
            && !section.contains(QStringLiteral("a=bundle-only")))
            continue;
        if (!section.contains(QStringLiteral("a=sendrecv"))
            && !section.contains(QStringLiteral("a=sendonly")))
            continue;
        for (const QString &line : section) {
            if (line.startsWith(QLatin1String("a=mid:")))
                mids.append(line.mid(6));
        }
    }
    return mids;
}

// Gives the transceivers the member's offer made the caps of their sections, so that webrtcbin
// can offer those sections again once their media flows (without them its later offers fail).
void pinOfferedCaps(GstElement *webrtc, const QString &offer)
{
    const QList<QStringList> sections = mediaSections(offer);
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &transceivers);
    if (!transceivers)
        return;
    for (guint i = 0; i < transceivers->len; ++i) {
        GstWebRTCRTPTransceiver *transceiver
            = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
        guint mline = G_MAXUINT;
        GstCaps *current = nullptr;
        g_object_get(transceiver, "mlineindex", &mline, "codec-preferences", &current, nullptr);
        if (current) {
            gst_caps_unref(current);
            continue;
        }
        if (mline >= guint(sections.size()))
            continue;
        const QStringList &section = sections[int(mline)];
        const QStringList m = section.first().split(QLatin1Char(' '));
        const QString media = m.first().mid(2);
        if (m.size() < 4 || (media != QLatin1String("audio") && media != QLatin1String("video")))
            continue;
        const QString pt = m[3];
        QString encoding = media == QLatin1String("audio") ? QStringLiteral("OPUS/48000")
                                                           : QStringLiteral("VP8/90000");
        for (const QString &line : section) {
            if (line.startsWith(QStringLiteral("a=rtpmap:") + pt + QLatin1Char(' ')))
                encoding = line.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 1);
        }
        GstCaps *caps = gst_caps_from_string(
            QStringLiteral("application/x-rtp,media=%1,encoding-name=%2,payload=%3,clock-rate=%4")
                .arg(media, encoding.section(QLatin1Char('/'), 0, 0).toUpper(), pt,
                     encoding.section(QLatin1Char('/'), 1, 1))
                .toUtf8()
                .constData());
        g_object_set(transceiver, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
    }
    g_array_unref(transceivers);
}

// The codec of received RTP caps as fixed caps text (media, encoding, payload type, clock rate).
QString receivedCaps(const GstCaps *caps)
{
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    gint payload = 0;
    gint clockRate = 0;
    gst_structure_get_int(s, "payload", &payload);
    gst_structure_get_int(s, "clock-rate", &clockRate);
    return QStringLiteral("application/x-rtp,media=%1,encoding-name=%2,payload=%3,clock-rate=%4")
        .arg(QString::fromUtf8(gst_structure_get_string(s, "media")),
             QString::fromUtf8(gst_structure_get_string(s, "encoding-name")))
        .arg(payload)
        .arg(clockRate);
}

// "turn://user:password@host:port" as webrtcbin takes a TURN server; empty for other schemes.
QString turnUri(const QString &url, const QString &user, const QString &credential)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = url.left(colon);
    if (colon < 0 || (scheme != QLatin1String("turn") && scheme != QLatin1String("turns")))
        return {};
    QString rest = url.mid(colon + 1);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return scheme + QStringLiteral("://") + QString::fromUtf8(QUrl::toPercentEncoding(user))
        + QLatin1Char(':') + QString::fromUtf8(QUrl::toPercentEncoding(credential))
        + QLatin1Char('@') + rest;
}

// The first free payload type of the media server's own streams; the members' own sections use
// 96 and 97, and every stream of one bundle needs a type of its own to be told apart.
constexpr int kFirstPayloadType = 98;
constexpr int kLastPayloadType = 127;
// The latest candidates of a member, applied again to a new peer connection of that member.
constexpr qsizetype kKeptCandidates = 32;

} // namespace

struct MediaServer::Peer
{
    struct Incoming
    {
        QString channel;
        bool active = true;
        // Video: the sections that sent video when the track came (empty: not known yet).
        QStringList mids;
    };
    struct Forward
    {
        QString from;
        QString kind;
        QString trackId;
        // Its own payload type, which finds its section in an offer.
        int payloadType = 0;
        // Named in the section, so that the member's webrtcbin finds the section of the
        // stream's packets on the bundled transport.
        guint32 ssrc = 0;
        GstElement *bin = nullptr;
        GstPad *pad = nullptr;
        bool active = true;
        // Its packets are dropped until the member took an offer naming it: a stream whose
        // section the member does not know yet lands on another section for good.
        gulong gate = 0;
        bool offered = false;
    };

    QObject context;
    QString callId;
    QString member;
    int serial = ++peerSerial;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    bool usesTurn = false;
    bool closed = false;
    QString ufrag;
    // Main thread: the member's media by kind, as the channel it is decoded into.
    QHash<QString, Incoming> incoming;
    // The sections of the member's last offer that send video.
    QStringList videoMids;
    QList<Forward> forwards;
    int nextPayloadType = kFirstPayloadType;
    bool offering = false;
    bool offerWanted = false;
    bool offerScheduled = false;
    GstWebRTCDataChannel *channel = nullptr;
    QStringList channelQueue;
    // Streaming threads.
    std::atomic<int> decoders { 0 };
    std::atomic<qint64> audioBuffers { 0 };
    std::atomic<qint64> videoFrames { 0 };

    ~Peer()
    {
        if (channel)
            gst_object_unref(channel);
        for (const Forward &forward : std::as_const(forwards)) {
            if (forward.pad)
                gst_object_unref(forward.pad);
        }
        if (pipeline)
            gst_object_unref(pipeline);
    }

    void sendOnChannel(const QString &text)
    {
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
        if (channel)
            g_object_get(channel, "ready-state", &state, nullptr);
        if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
            channelQueue.append(text);
            return;
        }
        g_signal_emit_by_name(channel, "send-string", text.toUtf8().constData());
    }
    void flushChannel()
    {
        for (const QString &text : std::exchange(channelQueue, {}))
            sendOnChannel(text);
    }

    // A GStreamer thread: a new track of the member, decoded into an inter channel.
    void linkDecoder(GstPad *pad, MediaServer *server)
    {
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QString media
            = QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "media"));
        const QString fixed = receivedCaps(caps);
        gst_caps_unref(caps);
        const bool audio = media == QLatin1String("audio");
        const QString channelName
            = QStringLiteral("vx-media-%1-%2-%3").arg(serial).arg(media).arg(++decoders);
        // The received caps, fixed, head the decoder: webrtcbin offers a receiving section again
        // with the caps its pad's peer takes, and a depayloader's ranges make no section.
        const QString description = audio
            ? QStringLiteral("capsfilter caps=\"%2\" ! rtpopusdepay ! opusdec name=decoded ! "
                             "audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! "
                             "interaudiosink channel=%1")
                  .arg(channelName, fixed)
            : QStringLiteral("capsfilter caps=\"%2\" ! rtpvp8depay ! vp8dec name=decoded ! "
                             "videoconvert ! videoscale ! "
                             "video/x-raw,format=I420,width=320,height=240 ! "
                             "intervideosink channel=%1")
                  .arg(channelName, fixed);
        GError *error = nullptr;
        GstElement *bin
            = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!bin) {
            g_clear_error(&error);
            return;
        }
        GstElement *decoded = gst_bin_get_by_name(GST_BIN(bin), "decoded");
        GstPad *out = gst_element_get_static_pad(decoded, "src");
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER,
                          audio
                              ? GstPadProbeCallback([](GstPad *, GstPadProbeInfo *, gpointer data) {
                                    ++static_cast<Peer *>(data)->audioBuffers;
                                    return GST_PAD_PROBE_OK;
                                })
                              : GstPadProbeCallback([](GstPad *, GstPadProbeInfo *, gpointer data) {
                                    ++static_cast<Peer *>(data)->videoFrames;
                                    return GST_PAD_PROBE_OK;
                                }),
                          this, nullptr);
        gst_object_unref(out);
        gst_object_unref(decoded);
        gst_bin_add(GST_BIN(pipeline), bin);
        gst_element_sync_state_with_parent(bin);
        GstPad *sink = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
        trace(QStringLiteral("%1 sends %2 (%3)").arg(member, media, channelName));
        post(&context, [this, server, media, channelName] {
            if (!closed)
                server->onIncoming(this, media, channelName);
        });
    }
};

MediaServer::MediaServer(Send send)
    : _send(std::move(send))
{
}

MediaServer::~MediaServer()
{
    for (const std::shared_ptr<Peer> &peer : _peers.values())
        closePeer(peer);
}

bool MediaServer::available()
{
    static const bool ready = [] {
        gst_init(nullptr, nullptr);
        for (const char *name :
             { "webrtcbin", "opusenc", "opusdec", "vp8enc", "vp8dec", "interaudiosrc",
               "interaudiosink", "intervideosrc", "intervideosink", "sctpenc" }) {
            GstElementFactory *factory = gst_element_factory_find(name);
            if (!factory)
                return false;
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

void MediaServer::setConfiguration(const Json &pcConfiguration)
{
    _configuration = pcConfiguration.is_object() ? pcConfiguration : Json::object();
}

QString MediaServer::key(const QString &callId, const QString &member)
{
    return callId + QLatin1Char('/') + member;
}

std::shared_ptr<MediaServer::Peer> MediaServer::peerOf(const QString &callId,
                                                       const QString &member) const
{
    return _peers.value(key(callId, member));
}

std::shared_ptr<MediaServer::Peer> MediaServer::openPeer(const QString &callId,
                                                         const QString &member)
{
    auto peer = std::make_shared<Peer>();
    peer->callId = callId;
    peer->member = member;
    peer->pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(peer->pipeline);
    peer->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    gst_bin_add(GST_BIN(peer->pipeline), peer->webrtc);
    const bool relay = _configuration.value("iceTransportPolicy", std::string()) == "relay";
    g_object_set(
        peer->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "ice-transport-policy",
        relay ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
        nullptr);
    for (const Json &server : _configuration.value("iceServers", Json::array())) {
        if (!server.is_object())
            continue;
        Json urls = server.value("urls", Json::array());
        if (urls.is_string())
            urls = Json::array({ urls });
        for (const Json &url : urls) {
            if (!url.is_string())
                continue;
            const QString uri
                = turnUri(QString::fromStdString(url.get<std::string>()),
                          QString::fromStdString(server.value("username", std::string())),
                          QString::fromStdString(server.value("credential", std::string())));
            gboolean added = FALSE;
            if (!uri.isEmpty())
                g_signal_emit_by_name(peer->webrtc, "add-turn-server", uri.toUtf8().constData(),
                                      &added);
            peer->usesTurn = peer->usesTurn || added;
        }
    }
    // The gateway serves loopback only: ICE gathers on 127.0.0.1 alone.
    GObject *ice = nullptr;
    g_object_get(peer->webrtc, "ice-agent", &ice, nullptr);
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

    Peer *raw = peer.get();
    g_signal_connect(peer->webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
                         auto *p = static_cast<Peer *>(data);
                         const QString text = QString::fromUtf8(candidate);
                         auto *server = static_cast<MediaServer *>(
                             g_object_get_data(G_OBJECT(p->webrtc), "vx-media-server"));
                         post(&p->context, [p, server, mline, text] {
                             if (p->closed || text.isEmpty())
                                 return;
                             QString mid;
                             GstWebRTCSessionDescription *local = nullptr;
                             g_object_get(p->webrtc, "local-description", &local, nullptr);
                             if (local) {
                                 if (mline < gst_sdp_message_medias_len(local->sdp))
                                     mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(
                                         gst_sdp_message_get_media(local->sdp, mline), "mid"));
                                 gst_webrtc_session_description_free(local);
                             }
                             const Json candidate = { { "sdpMid", mid.toStdString() },
                                                      { "candidate", text.toStdString() },
                                                      { "sdpMLineIndex", int(mline) } };
                             server->_send(p->member, "RTC_CANDIDATE",
                                           QString::fromStdString(candidate.dump()));
                         });
                     }),
                     raw);
    g_object_set_data(G_OBJECT(peer->webrtc), "vx-media-server", this);
    g_signal_connect(peer->webrtc, "pad-added",
                     G_CALLBACK(+[](GstElement *webrtc, GstPad *pad, gpointer data) {
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                             return;
                         auto *server = static_cast<MediaServer *>(
                             g_object_get_data(G_OBJECT(webrtc), "vx-media-server"));
                         static_cast<Peer *>(data)->linkDecoder(pad, server);
                     }),
                     raw);
    g_signal_connect(peer->webrtc, "on-data-channel",
                     G_CALLBACK(+[](GstElement *, GstWebRTCDataChannel *channel, gpointer data) {
                         auto *p = static_cast<Peer *>(data);
                         // Connected here, before the channel can open unseen.
                         g_signal_connect(
                             channel, "on-open",
                             G_CALLBACK(+[](GstWebRTCDataChannel *, gpointer peerData) {
                                 auto *open = static_cast<Peer *>(peerData);
                                 post(&open->context, [open] {
                                     if (!open->closed)
                                         open->flushChannel();
                                 });
                             }),
                             p);
                         auto *held = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel));
                         post(&p->context, [p, held] {
                             if (p->channel) {
                                 g_signal_handlers_disconnect_by_data(p->channel, p);
                                 gst_object_unref(p->channel);
                             }
                             p->channel = held;
                             if (!p->closed)
                                 p->flushChannel();
                         });
                     }),
                     raw);
    gst_element_set_state(peer->pipeline, GST_STATE_PLAYING);
    _peers.insert(key(callId, member), peer);
    return peer;
}

void MediaServer::closePeer(const std::shared_ptr<Peer> &peer)
{
    if (peer->closed)
        return;
    peer->closed = true;
    _peers.remove(key(peer->callId, peer->member));
    unforward(peer->callId, peer->member, QString());
    g_signal_handlers_disconnect_by_data(peer->webrtc, peer.get());
    if (peer->channel)
        g_signal_handlers_disconnect_by_data(peer->channel, peer.get());

    // TURN allocations are released before the pipeline stops; the peer lives until then.
    struct Teardown
    {
        std::shared_ptr<Peer> peer;
        bool done = false;
        void finish()
        {
            if (done)
                return;
            done = true;
            gst_element_set_state(peer->pipeline, GST_STATE_NULL);
            peer.reset();
        }
    };
    auto teardown = std::make_shared<Teardown>(Teardown { peer });
    NiceAgent *agent = nullptr;
    if (peer->usesTurn) {
        GObject *ice = nullptr;
        g_object_get(peer->webrtc, "ice-agent", &ice, nullptr);
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (ice)
            g_object_unref(ice);
    }
    if (!agent || !QCoreApplication::instance()) {
        teardown->finish();
        return;
    }
    nice_agent_close_async(
        agent,
        [](GObject *, GAsyncResult *, gpointer data) {
            auto *held = static_cast<std::shared_ptr<Teardown> *>(data);
            std::shared_ptr<Teardown> t = *held;
            delete held;
            post(QCoreApplication::instance(), [t] { t->finish(); });
        },
        new std::shared_ptr<Teardown>(teardown));
    g_object_unref(agent);
    QTimer::singleShot(3000, QCoreApplication::instance(), [teardown] { teardown->finish(); });
}

std::optional<QString> MediaServer::answer(const QString &callId, const QString &member,
                                           const QString &offer, bool rejoin)
{
    if (!available())
        return std::nullopt;
    std::shared_ptr<Peer> peer = peerOf(callId, member);
    const QString ufrag = iceUfrag(offer);
    const bool fresh = !peer || rejoin || ufrag != peer->ufrag;
    if (fresh) {
        if (peer)
            closePeer(peer);
        peer = openPeer(callId, member);
        peer->ufrag = ufrag;
    }
    if (peer->offering) {
        // Both sides offered at once; webrtcbin cannot roll its own offer back.
        return std::nullopt;
    }
    if (!applyDescription(peer->webrtc, "set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, offer))
        return std::nullopt;
    pinOfferedCaps(peer->webrtc, offer);
    const std::optional<QString> answered = describeLocal(peer->webrtc, "create-answer", "answer");
    if (!answered) {
        trace(member + QStringLiteral(": no answer"));
        return std::nullopt;
    }
    trace(member + QStringLiteral(": offer answered"));
    const QString named = nameStreams(*peer, *answered, false);
    if (fresh) {
        // The member's candidates may have overtaken its offer; those of an earlier peer
        // connection fail their checks and do no harm.
        const QList<std::pair<QString, int>> known
            = _candidates.take(key(QString(), member)) + _candidates.value(key(callId, member));
        for (const auto &[candidate, mline] : known)
            g_signal_emit_by_name(peer->webrtc, "add-ice-candidate", guint(mline),
                                  candidate.toUtf8().constData());
        for (const std::shared_ptr<Peer> &other : _peers.values()) {
            if (other->callId != callId || other == peer)
                continue;
            for (auto it = other->incoming.cbegin(); it != other->incoming.cend(); ++it) {
                if (it->active)
                    forward(peer, other->member, it.key(), it->channel);
            }
        }
    } else {
        dropStoppedVideo(peer, videoSendingMids(offer));
    }
    peer->videoMids = videoSendingMids(offer);
    if (peer->offerWanted)
        renegotiate(peer);
    return named;
}

bool MediaServer::takeAnswer(const QString &callId, const QString &member, const QString &answer)
{
    const std::shared_ptr<Peer> peer = peerOf(callId, member);
    if (!peer || !peer->offering)
        return false;
    peer->offering = false;
    const bool ok = applyDescription(peer->webrtc, "set-remote-description",
                                     GST_WEBRTC_SDP_TYPE_ANSWER, answer);
    trace(QStringLiteral("%1: answer %2")
              .arg(member, ok ? QStringLiteral("taken") : QStringLiteral("refused")));
    if (ok)
        openOffered(peer);
    if (peer->offerWanted)
        renegotiate(peer);
    return ok;
}

void MediaServer::addCandidate(const QString &callId, const QString &member,
                               const QString &candidate, int mLineIndex)
{
    QList<std::pair<QString, int>> &known = _candidates[key(callId, member)];
    known.append({ candidate, mLineIndex });
    if (known.size() > kKeptCandidates)
        known.removeFirst();
    if (const std::shared_ptr<Peer> peer = peerOf(callId, member))
        g_signal_emit_by_name(peer->webrtc, "add-ice-candidate", guint(mLineIndex),
                              candidate.toUtf8().constData());
}

void MediaServer::leave(const QString &callId, const QString &member)
{
    _candidates.remove(key(callId, member));
    if (const std::shared_ptr<Peer> peer = peerOf(callId, member))
        closePeer(peer);
}

void MediaServer::endCall(const QString &callId)
{
    for (const std::shared_ptr<Peer> &peer : _peers.values()) {
        if (peer->callId == callId)
            closePeer(peer);
    }
    _candidates.removeIf(
        [&](const auto &entry) { return entry.key().startsWith(callId + QLatin1Char('/')); });
}

qint64 MediaServer::audioBuffersFrom(const QString &callId, const QString &member) const
{
    const std::shared_ptr<Peer> peer = peerOf(callId, member);
    return peer ? peer->audioBuffers.load() : 0;
}

qint64 MediaServer::videoFramesFrom(const QString &callId, const QString &member) const
{
    const std::shared_ptr<Peer> peer = peerOf(callId, member);
    return peer ? peer->videoFrames.load() : 0;
}

QStringList MediaServer::members(const QString &callId) const
{
    QStringList out;
    for (const std::shared_ptr<Peer> &peer : _peers) {
        if (peer->callId == callId)
            out.append(peer->member);
    }
    out.sort();
    return out;
}

void MediaServer::onIncoming(Peer *peer, const QString &kind, const QString &channel)
{
    const std::shared_ptr<Peer> held = peerOf(peer->callId, peer->member);
    if (held.get() != peer)
        return;
    // A newer track of that kind replaces the one the others get.
    if (peer->incoming.contains(kind))
        unforward(peer->callId, peer->member, kind);
    Peer::Incoming track { channel, true, {} };
    if (kind == QLatin1String("video"))
        track.mids = peer->videoMids;
    peer->incoming.insert(kind, track);
    for (const std::shared_ptr<Peer> &other : _peers.values()) {
        if (other->callId == peer->callId && other.get() != peer)
            forward(other, peer->member, kind, channel);
    }
}

void MediaServer::dropStoppedVideo(const std::shared_ptr<Peer> &peer, const QStringList &sending)
{
    auto video = peer->incoming.find(QStringLiteral("video"));
    if (video == peer->incoming.end())
        return;
    // A track that came before its offer was applied sends on the sections now sending.
    if (video->mids.isEmpty())
        video->mids = sending;
    const bool sends = std::any_of(video->mids.cbegin(), video->mids.cend(),
                                   [&](const QString &mid) { return sending.contains(mid); });
    if (video->active == sends)
        return;
    video->active = sends;
    if (!sends) {
        trace(peer->member + QStringLiteral(" stopped its video"));
        unforward(peer->callId, peer->member, QStringLiteral("video"));
        return;
    }
    // The same section sends again: its decoder stayed linked. (A new track on another section
    // comes as a track of its own.)
    const QString channel = video->channel;
    for (const std::shared_ptr<Peer> &other : _peers.values()) {
        if (other->callId == peer->callId && other != peer)
            forward(other, peer->member, QStringLiteral("video"), channel);
    }
}

void MediaServer::forward(const std::shared_ptr<Peer> &to, const QString &from, const QString &kind,
                          const QString &channel)
{
    const bool audio = kind == QLatin1String("audio");
    const int pt = to->nextPayloadType;
    to->nextPayloadType
        = pt == kLastPayloadType ? kFirstPayloadType : pt + 1; // beyond 30 streams types repeat
    const guint32 ssrc = QRandomGenerator::global()->generate() | 1u;
    const QString rtpCaps
        = (audio ? QStringLiteral("application/x-rtp,media=audio,"
                                  "encoding-name=OPUS,payload=%1,clock-rate=48000")
                 : QStringLiteral("application/x-rtp,media=video,"
                                  "encoding-name=VP8,payload=%1,clock-rate=90000"))
              .arg(pt)
        + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
    const QString description = audio
        ? QStringLiteral("interaudiosrc channel=%1 ! audioconvert ! audioresample ! "
                         "audio/x-raw,rate=48000,channels=2 ! opusenc frame-size=20 ! "
                         "rtpopuspay pt=%2 ssrc=%3 ! capsfilter caps=\"%4\"")
              .arg(channel)
              .arg(pt)
              .arg(ssrc)
              .arg(rtpCaps)
        : QStringLiteral("intervideosrc channel=%1 ! "
                         "video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! "
                         "videoconvert ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=15 "
                         "target-bitrate=300000 error-resilient=1 ! rtpvp8pay pt=%2 ssrc=%3 ! "
                         "capsfilter caps=\"%4\"")
              .arg(channel)
              .arg(pt)
              .arg(ssrc)
              .arg(rtpCaps);
    GError *error = nullptr;
    GstElement *bin
        = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        g_clear_error(&error);
        return;
    }
    gst_bin_add(GST_BIN(to->pipeline), bin);
    // Requested with its caps: a pad without them takes over a transceiver the member's own
    // offer made, whose section then cannot be offered again. The caps' ssrc goes into the
    // section.
    GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
    GstPad *pad = gst_element_request_pad(
        to->webrtc,
        gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(to->webrtc), "sink_%u"), nullptr,
        caps);
    gst_caps_unref(caps);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid"))
        g_object_set(pad, "msid", from.toUtf8().constData(), nullptr);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                     nullptr);
        gst_object_unref(transceiver);
    }
    GstPad *out = gst_element_get_static_pad(bin, "src");
    const gulong gate = gst_pad_add_probe(
        out, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    gst_pad_link(out, pad);
    gst_object_unref(out);
    gst_element_sync_state_with_parent(bin);
    Peer::Forward added;
    added.from = from;
    added.kind = kind;
    added.trackId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    added.payloadType = pt;
    added.ssrc = ssrc;
    added.bin = bin;
    added.pad = pad;
    added.gate = gate;
    to->forwards.append(added);
    trace(QStringLiteral("%1 gets %2 of %3 (pt %4)").arg(to->member, kind, from).arg(pt));
    const Json event = { { "type", "onTrack" },
                         { "data",
                           { { "streamId", from.toStdString() },
                             { "trackId", added.trackId.toStdString() },
                             { "trackKind", kind.toStdString() } } } };
    to->sendOnChannel(QString::fromStdString(event.dump()));
    renegotiate(to);
}

void MediaServer::openOffered(const std::shared_ptr<Peer> &peer)
{
    for (Peer::Forward &forward : peer->forwards) {
        if (!forward.offered || !forward.gate || !forward.bin)
            continue;
        GstPad *out = gst_element_get_static_pad(forward.bin, "src");
        gst_pad_remove_probe(out, std::exchange(forward.gate, 0));
        // The member's decoder starts on a key frame at once, not at the next planned one.
        if (forward.kind == QLatin1String("video"))
            gst_pad_send_event(
                out,
                gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
                                     gst_structure_new("GstForceKeyUnit", "all-headers",
                                                       G_TYPE_BOOLEAN, TRUE, nullptr)));
        gst_object_unref(out);
        trace(QStringLiteral("%1 receives %2 of %3").arg(peer->member, forward.kind, forward.from));
    }
}

void MediaServer::unforward(const QString &callId, const QString &from, const QString &kind)
{
    for (const std::shared_ptr<Peer> &peer : _peers.values()) {
        if (peer->callId != callId || peer->member == from)
            continue;
        bool changed = false;
        for (Peer::Forward &forward : peer->forwards) {
            if (!forward.active || forward.from != from
                || (!kind.isEmpty() && forward.kind != kind))
                continue;
            forward.active = false;
            changed = true;
            // The section stays, inactive: webrtcbin cannot take a section out.
            GstWebRTCRTPTransceiver *transceiver = nullptr;
            g_object_get(forward.pad, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                g_object_set(transceiver, "direction",
                             GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
                gst_object_unref(transceiver);
            }
            GstPad *out = gst_element_get_static_pad(forward.bin, "src");
            gst_pad_unlink(out, forward.pad);
            gst_object_unref(out);
            gst_element_set_state(forward.bin, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(peer->pipeline), forward.bin);
            forward.bin = nullptr;
            const Json event = { { "type", "onRemoveTrack" },
                                 { "data",
                                   { { "streamId", from.toStdString() },
                                     { "trackId", forward.trackId.toStdString() },
                                     { "trackKind", forward.kind.toStdString() } } } };
            peer->sendOnChannel(QString::fromStdString(event.dump()));
        }
        if (changed)
            renegotiate(peer);
    }
}

void MediaServer::renegotiate(const std::shared_ptr<Peer> &peer)
{
    peer->offerWanted = true;
    if (peer->offerScheduled)
        return;
    peer->offerScheduled = true;
    // On the next turn: the reply that changed the streams goes out first, and several changes
    // make one offer.
    const std::weak_ptr<Peer> weak = peer;
    QTimer::singleShot(0, &peer->context, [this, weak] {
        const std::shared_ptr<Peer> p = weak.lock();
        if (!p || p->closed)
            return;
        p->offerScheduled = false;
        GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
        g_object_get(p->webrtc, "signaling-state", &state, nullptr);
        if (p->offering || state != GST_WEBRTC_SIGNALING_STATE_STABLE) {
            trace(QStringLiteral("%1: offer waits (state %2)").arg(p->member).arg(int(state)));
            return; // offered again once the pending exchange is done
        }
        p->offerWanted = false;
        const std::optional<QString> offer = describeLocal(p->webrtc, "create-offer", "offer");
        if (!offer) {
            trace(p->member + QStringLiteral(": no offer made"));
            return;
        }
        p->offering = true;
        const QString named = nameStreams(*p, *offer, true);
        trace(QStringLiteral("%1: offered\n%2").arg(p->member, named));
        _send(p->member, "RTC_OFFER", named);
    });
}

QString MediaServer::nameStreams(Peer &peer, const QString &sdp, bool offer)
{
    // Each stream the media server sends is named by its member (the member's server id), in
    // the section and by its ssrc (which webrtcbin reads with a cname).
    QStringList session;
    QList<QStringList> sections = mediaSections(sdp, &session);
    for (QStringList &section : sections) {
        const QStringList m = section.first().split(QLatin1Char(' '));
        Peer::Forward *found = nullptr;
        for (Peer::Forward &forward : peer.forwards) {
            if (m.size() == 4 && m[3].toInt() == forward.payloadType)
                found = &forward;
        }
        if (!found)
            continue;
        Peer::Forward &forward = *found;
        if (offer)
            forward.offered = true;
        const QString ssrc = QStringLiteral("a=ssrc:%1 ").arg(forward.ssrc);
        section.removeIf([](const QString &line) {
            return line.startsWith(QLatin1String("a=msid:"))
                || line.startsWith(QLatin1String("a=ssrc:"));
        });
        const QString track = forward.from + QLatin1Char(' ') + forward.trackId;
        const qsizetype mid = section.indexOf(QRegularExpression(QStringLiteral("^a=mid:.*")));
        section.insert(mid < 0 ? section.size() : mid + 1, QStringLiteral("a=msid:") + track);
        if (forward.active) {
            section.append(ssrc + QStringLiteral("cname:vx-media-") + forward.from);
            section.append(ssrc + QStringLiteral("msid:") + track);
        }
    }
    QStringList lines = session;
    for (const QStringList &section : std::as_const(sections))
        lines += section;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace vx::gateway
