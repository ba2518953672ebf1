#define GST_USE_UNSTABLE_API
#include "gateway_media_server.h"

#include "gateway_media_peer.h"
#include "gateway_media_sdp.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

namespace vx::gateway {

namespace {

std::atomic<int> peerSerial { 0 };

void post(QObject *context, std::function<void()> f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// The latest candidates of a member, applied again to a new peer connection of that member.
constexpr qsizetype kKeptCandidates = 32;
constexpr guint kJitterMs = 40;

} // namespace

int nextPeerSerial()
{
    return ++peerSerial;
}

GstElement *parseBin(const QString &description)
{
    GError *error = nullptr;
    GstElement *bin
        = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    g_clear_error(&error);
    return bin;
}

void MediaServer::Peer::linkDecoder(GstPad *pad, MediaServer *server)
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
    GstElement *bin = parseBin(description);
    if (!bin)
        return;
    GstElement *decoded = gst_bin_get_by_name(GST_BIN(bin), "decoded");
    GstPad *out = gst_element_get_static_pad(decoded, "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER,
                      audio ? GstPadProbeCallback([](GstPad *, GstPadProbeInfo *, gpointer data) {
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
    // A media server forwards what it receives at once; its jitter buffer on loopback holds the
    // packets only briefly (webrtcbin's default is 200 ms, which every member would wait for).
    g_object_set(peer->webrtc, "latency", kJitterMs, nullptr);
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

} // namespace vx::gateway
