/*
 * Runs a peer connection on a GStreamer pipeline built around one webrtcbin. Requests that need an
 * answer are emitted as signals with a GstPromise and awaited in coroutines, while webrtcbin's own
 * signals arrive on GStreamer threads and reach the handlers through calls posted to the shared
 * state's context, which test the closed flag first. The shared state owns the pipeline; the
 * connection object holds it, and after dispose a teardown holds it too until the pipeline has
 * stopped. Local track and channel changes are counted, and a new offer records the count it
 * covers, so that webrtcbin's wish to negotiate is passed on only when something is not yet
 * offered.
 */
#define GST_USE_UNSTABLE_API
#include "rtc/gst/gst_peer_connection_shared.h"

#include "utils/async_event.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vx::gst {

namespace {

// Shared by the waiting coroutine and the promise's callback; whichever lets go last frees the
// copied reply.
struct PromiseState
{
    // Completed only after reply has been written, so a coroutine that resumes on it can read
    // reply without a lock.
    AsyncEvent done;
    GstStructure *reply = nullptr;
    ~PromiseState()
    {
        if (reply)
            gst_structure_free(reply);
    }
};

// Emits a promise-taking signal and waits for the reply, copied on the GStreamer thread.
template<typename Emit> std::shared_ptr<PromiseState> promised(Emit emit)
{
    auto state = std::make_shared<PromiseState>();
    // The C callback gets a single pointer, so the shared_ptr travels in a heap copy. The
    // promise's destroy notify deletes it, which keeps the state valid for the callback even if
    // the waiting side has gone.
    auto *holder = new std::shared_ptr<PromiseState>(state);
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            auto *held = static_cast<std::shared_ptr<PromiseState> *>(data);
            // The reply belongs to the promise and goes with it, hence the deep copy. It is null
            // when webrtcbin answers without a structure.
            const GstStructure *reply = gst_promise_get_reply(p);
            (*held)->reply = reply ? gst_structure_copy(reply) : nullptr;
            // A second reference for the posted call: the holder may be deleted with the promise
            // before that call runs.
            std::shared_ptr<PromiseState> s = *held;
            post(nullptr, [s] { s->done.complete(); });
        },
        holder, [](gpointer data) { delete static_cast<std::shared_ptr<PromiseState> *>(data); });
    emit(promise);
    // webrtcbin keeps its own reference while the operation runs, so the one created here is
    // dropped at once.
    gst_promise_unref(promise);
    return state;
}

// Gives "no reply" for a null reply, the message of an "error" field if there is one, and an empty
// string otherwise. describe throws the text, while setDescription takes "no reply" as success.
QString replyError(const GstStructure *reply)
{
    if (!reply)
        return QStringLiteral("no reply");
    // gst_structure_get hands out a copy of the error, which has to be freed here.
    GError *error = nullptr;
    if (gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        return text;
    }
    return {};
}

SignalingState signalingOf(int state)
{
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_STABLE:
        return SignalingState::Stable;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
        return SignalingState::HaveLocalOffer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
        return SignalingState::HaveRemoteOffer;
    // Takes GStreamer's closed state as well as values unknown here.
    default:
        return SignalingState::Closed;
    }
}

PeerConnectionState connectionOf(int state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerConnectionState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::Failed;
    default:
        return PeerConnectionState::Closed;
    }
}

IceGatheringState gatheringOf(int state)
{
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
        return IceGatheringState::Gathering;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE:
        return IceGatheringState::Complete;
    default:
        return IceGatheringState::New;
    }
}

// "turn:host:port?transport=udp" with its login as webrtcbin takes it; empty for other schemes.
QString turnUri(const QString &url, const QString &username, const QString &credential)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    const QString scheme = url.left(colon);
    if (scheme != QStringLiteral("turn") && scheme != QStringLiteral("turns"))
        return {};
    QString rest = url.mid(colon + 1);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        // The query keeps its question mark, so it can be appended as it is, or as nothing when
        // there was none.
        query = rest.mid(q);
        rest.truncate(q);
    }
    // A raw colon, slash or at sign in the login would shift the borders between user, password
    // and host, so both parts are percent-encoded.
    const QString user = QString::fromUtf8(QUrl::toPercentEncoding(username));
    const QString password = QString::fromUtf8(QUrl::toPercentEncoding(credential));
    return scheme + QStringLiteral("://") + user + QLatin1Char(':') + password + QLatin1Char('@')
        + rest + query;
}

} // namespace

// Drops the reference taken by gst_object_ref_sink in create. webrtc is not released here because
// the pipeline, as its bin, owns it. An element must be in the NULL state when its last reference
// goes, which Teardown sees to in dispose.
PeerConnectionImpl::Shared::~Shared()
{
    if (options.audioOutput)
        gst_object_unref(options.audioOutput);
    if (pipeline)
        gst_object_unref(pipeline);
}

// Looks up the "mid" attribute of a media section in the local description. The result is empty
// while no local description is set, when the index is past the last section, or when the section
// has no mid.
QString PeerConnectionImpl::Shared::midOf(guint mline) const
{
    GstWebRTCSessionDescription *local = nullptr;
    // The property is returned as a copy that the caller owns, so it is freed below.
    g_object_get(webrtc, "local-description", &local, nullptr);
    QString mid;
    if (local) {
        if (mline < gst_sdp_message_medias_len(local->sdp)) {
            const GstSDPMedia *media = gst_sdp_message_get_media(local->sdp, mline);
            mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "mid"));
        }
        gst_webrtc_session_description_free(local);
    }
    return mid;
}

// Forwards changes of one webrtcbin state property to the handler Member, translated by Convert.
// Both are template arguments because the callback must be a lambda without captures to turn into
// a C function pointer.
template<auto Member, auto Convert> void PeerConnectionImpl::Shared::followState(const char *name)
{
    const QByteArray signal = QByteArrayLiteral("notify::") + name;
    g_signal_connect(webrtc, signal.constData(),
                     G_CALLBACK(+[](GstElement *w, GParamSpec *spec, gpointer data) {
                         auto *s = static_cast<Shared *>(data);
                         gint state = 0;
                         // Read on the notifying thread, so each posted call carries the value
                         // seen at its own notification and not a later one.
                         g_object_get(w, g_param_spec_get_name(spec), &state, nullptr);
                         post(&s->context, [s, state] {
                             // Tested when the posted call runs and not when it is queued, since
                             // dispose may come in between.
                             if (!s->closed && s->handlers.*Member)
                                 (s->handlers.*Member)(Convert(state));
                         });
                     }),
                     this);
}

void PeerConnectionImpl::Shared::connectSignals()
{
    g_signal_connect(webrtc, "on-negotiation-needed", G_CALLBACK(+[](GstElement *, gpointer data) {
                         auto *s = static_cast<Shared *>(data);
                         post(&s->context, [s] {
                             // webrtcbin can also raise this signal when nothing local is waiting.
                             // With two tracks added and offered, both counts are equal and the
                             // signal is dropped; a third track makes them differ and lets it
                             // through.
                             if (!s->closed && s->localChanges != s->offeredChanges
                                 && s->handlers.onRenegotiationNeeded)
                                 s->handlers.onRenegotiationNeeded();
                         });
                     }),
                     this);
    g_signal_connect(
        webrtc, "on-ice-candidate",
        G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
            auto *s = static_cast<Shared *>(data);
            // The C string is only valid during the emission, so it is copied before the call is
            // posted.
            const QString text = QString::fromUtf8(candidate);
            post(&s->context, [s, mline, text] {
                if (!s->closed && s->handlers.onIceCandidate)
                    s->handlers.onIceCandidate(Candidate { s->midOf(mline), text, int(mline) });
            });
        }),
        this);
    followState<&Handlers::onConnectionState, connectionOf>("connection-state");
    followState<&Handlers::onSignalingState, signalingOf>("signaling-state");
    followState<&Handlers::onIceGatheringState, gatheringOf>("ice-gathering-state");
    // Pads requested in addTrack are announced here too; only source pads carry received media.
    // Unlike the other signals this one is handled directly on the emitting thread, so the decoder
    // is linked before the callback returns to webrtcbin.
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                         if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
                             static_cast<Shared *>(data)->linkDecoder(pad);
                     }),
                     this);
    g_signal_connect(webrtc, "on-data-channel",
                     G_CALLBACK(+[](GstElement *, GstWebRTCDataChannel *channel, gpointer data) {
                         auto *s = static_cast<Shared *>(data);
                         // Connected here, before any message can arrive.
                         auto state = std::make_shared<ChannelState>();
                         // The emission only lends the channel, so a reference is taken, whereas
                         // createDataChannel receives one of its own.
                         state->channel = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel));
                         // The state was made on a GStreamer thread, and its context would wait
                         // there for events that no loop delivers. Qt lets an object be moved away
                         // only from the thread it lives on, so this has to happen here and not in
                         // the posted call.
                         state->context.moveToThread(s->context.thread());
                         state->connectSignals();
                         post(&s->context, [s, state] {
                             // The list grows in the posted call, not on the GStreamer thread,
                             // because dispose walks it without a lock.
                             s->channels.append(state);
                             if (!s->closed && s->handlers.onDataChannel)
                                 s->handlers.onDataChannel(
                                     std::make_shared<DataChannelImpl>(state));
                         });
                     }),
                     this);
    GstBus *bus = gst_element_get_bus(pipeline);
    // A sync handler runs on the thread that posts the message, so audio levels are picked up
    // without any main loop watching the bus.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
                const GstStructure *s = gst_message_get_structure(message);
                // Only elements that carry a track under this key count; for any other source the
                // lookup gives null and the message is ignored.
                auto *track = static_cast<RemoteTrack *>(
                    g_object_get_data(G_OBJECT(GST_MESSAGE_SRC(message)), "vx-track"));
                if (track && gst_structure_has_name(s, "level")) {
                    const GValue *peaks = gst_structure_get_value(s, "peak");
                    // The level element posts its peaks as a GValueArray, a type GLib has
                    // deprecated, hence the silenced warnings.
                    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                    auto *array = static_cast<GValueArray *>(g_value_get_boxed(peaks));
                    if (array && array->n_values > 0) {
                        const double db = g_value_get_double(g_value_array_get_nth(array, 0));
                        // Turns decibels into linear amplitude from the first audio channel only:
                        // 0 dB gives 1.0, -20 dB gives 0.1 and minus infinity gives 0. Peaks above
                        // 0 dB are cut to 1.
                        track->setLevel(std::clamp(std::pow(10.0, db / 20.0), 0.0, 1.0));
                        track->markLevel();
                    }
                    G_GNUC_END_IGNORE_DEPRECATIONS
                }
            }
            // Nobody pops this bus: every message ends here.
            return GST_BUS_DROP;
        },
        nullptr, nullptr);
    gst_object_unref(bus);
}

// Builds the pipeline, configures ICE, connects the signals and starts playing before it returns.
// Gives null when the pipeline or webrtcbin cannot be created.
std::shared_ptr<PeerConnectionImpl> PeerConnectionImpl::create(const Json &configuration,
                                                               PeerConnectionOptions options)
{
    auto shared = std::make_shared<Shared>();
    shared->options = options;
    shared->pipeline = gst_pipeline_new(nullptr);
    shared->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!shared->pipeline || !shared->webrtc)
        return nullptr;
    // A new element has a floating reference; sinking it gives Shared the reference its destructor
    // drops. The bin then takes webrtc's floating reference in the same way, so webrtc is a
    // borrowed pointer.
    gst_object_ref_sink(shared->pipeline);
    gst_bin_add(GST_BIN(shared->pipeline), shared->webrtc);

    // A missing policy, like any value other than "relay", allows every kind of candidate.
    const std::string policy = configuration.value("iceTransportPolicy", std::string("all"));
    g_object_set(shared->webrtc, "ice-transport-policy",
                 policy == "relay" ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                                   : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
                 nullptr);
    // One transport whatever the configuration asks: relay-only, webrtcbin's per-kind
    // transports of "balanced" fail on loopback while one bundled transport connects.
    g_object_set(shared->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    if (configuration.contains("iceServers")) {
        for (const Json &server : configuration["iceServers"]) {
            const QString username
                = QString::fromStdString(server.value("username", std::string()));
            const QString credential
                = QString::fromStdString(server.value("credential", std::string()));
            Json urls = server.value("urls", Json::array());
            // "urls" may be one string or a list; a single string is wrapped so that the loop
            // below handles both.
            if (urls.is_string())
                urls = Json::array({ urls });
            for (const Json &url : urls) {
                const QString text = QString::fromStdString(url.get<std::string>());
                if (text.startsWith(QStringLiteral("stun:"))) {
                    g_object_set(shared->webrtc, "stun-server",
                                 (QStringLiteral("stun://") + text.mid(5)).toUtf8().constData(),
                                 nullptr);
                    continue;
                }
                const QString uri = turnUri(text, username, credential);
                if (uri.isEmpty())
                    continue;
                gboolean added = FALSE;
                g_signal_emit_by_name(shared->webrtc, "add-turn-server", uri.toUtf8().constData(),
                                      &added);
                // Stays true once one server has been accepted; dispose reads it to decide whether
                // the ICE agent must be closed before the pipeline stops.
                shared->usesTurn = shared->usesTurn || added;
            }
        }
    }
    if (!options.iceAddress.isEmpty()) {
        GObject *ice = nullptr;
        g_object_get(shared->webrtc, "ice-agent", &ice, nullptr);
        // webrtcbin exposes a wrapper whose "agent" property holds the libnice agent. The property
        // is looked up first because another ICE implementation need not have it.
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            NiceAgent *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            NiceAddress address;
            nice_address_init(&address);
            // Once an address has been added, libnice gathers on the added ones instead of every
            // interface, so this must come before gathering starts. Text that does not parse as an
            // address adds nothing.
            if (agent
                && nice_address_set_from_string(&address, options.iceAddress.toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
            if (agent)
                g_object_unref(agent);
        }
        if (ice)
            g_object_unref(ice);
    }
    // Connected before the pipeline starts, so that no early notification is lost.
    shared->connectSignals();
    gst_element_set_state(shared->pipeline, GST_STATE_PLAYING);

    auto pc = std::shared_ptr<PeerConnectionImpl>(new PeerConnectionImpl());
    pc->_shared = shared;
    return pc;
}

PeerConnectionImpl::~PeerConnectionImpl()
{
    dispose();
}

void PeerConnectionImpl::setHandlers(Handlers handlers)
{
    // The signals are live since create, so an event delivered before this call finds an empty
    // handler and is dropped.
    _shared->handlers = std::move(handlers);
}

// Runs create-offer or create-answer and returns the description as text. The arguments are taken
// by value because the coroutine frame must keep them across the wait.
QCoro::Task<RtcSessionDescription> PeerConnectionImpl::describe(QString signal, QString field)
{
    GstElement *webrtc = _shared->webrtc;
    const QByteArray name = signal.toUtf8();
    const std::shared_ptr<PromiseState> state = promised([webrtc, name](GstPromise *p) {
        g_signal_emit_by_name(webrtc, name.constData(), nullptr, p);
    });
    co_await state->done;
    // A reply without the expected field is a failure, and its error text becomes the exception.
    if (!state->reply || !gst_structure_has_field(state->reply, field.toUtf8().constData()))
        throw std::runtime_error(replyError(state->reply).toStdString());
    GstWebRTCSessionDescription *description = nullptr;
    if (!state->reply
        || !gst_structure_get(state->reply, field.toUtf8().constData(),
                              GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr)
        || !description)
        throw std::runtime_error("no session description");
    gchar *text = gst_sdp_message_as_text(description->sdp);
    // The field name, "offer" or "answer", doubles as the type of the description.
    RtcSessionDescription out { QString::fromUtf8(text), field };
    g_free(text);
    gst_webrtc_session_description_free(description);
    co_return out;
}

QCoro::Task<RtcSessionDescription> PeerConnectionImpl::createOffer(Json constraints)
{
    // webrtcbin takes no ICE restart; a lost link is rebuilt instead.
    Q_UNUSED(constraints);
    // A reference of its own keeps the senders valid after the wait, even if the connection object
    // is destroyed meanwhile.
    const std::shared_ptr<Shared> shared = _shared;
    // Recorded before the wait: if two changes are counted now and a track is added while the
    // offer is being made, the counts are 2 and 3, and that track still leads to a new offer.
    shared->offeredChanges = shared->localChanges;
    RtcSessionDescription offer
        = co_await describe(QStringLiteral("create-offer"), QStringLiteral("offer"));
    // webrtcbin offers only the codec its sink pad was given; the telephone events that the
    // audio senders can mix in are added to their sections.
    const bool events = std::any_of(shared->senders.cbegin(), shared->senders.cend(),
                                    [](const auto &sender) { return bool(sender->dtmfSender); });
    if (events && offer.sdp)
        offer.sdp = withTelephoneEvents(*offer.sdp);
    co_return offer;
}

QCoro::Task<RtcSessionDescription> PeerConnectionImpl::createAnswer(Json constraints)
{
    // offeredChanges is left alone here, so local changes not yet in an offer of ours still count
    // as pending.
    Q_UNUSED(constraints);
    co_return co_await describe(QStringLiteral("create-answer"), QStringLiteral("answer"));
}

QCoro::Task<> PeerConnectionImpl::setDescription(QString signal, RtcSessionDescription description)
{
    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(description.sdp.value_or(QString()).toUtf8().constData(),
                                      &sdp)
        != GST_SDP_OK)
        throw std::runtime_error("unreadable session description");
    // Any type other than "offer" is applied as an answer.
    const GstWebRTCSDPType type = description.type == QStringLiteral("offer")
        ? GST_WEBRTC_SDP_TYPE_OFFER
        : GST_WEBRTC_SDP_TYPE_ANSWER;
    // Takes ownership of sdp, so only desc is freed. That can happen right after the emission,
    // because webrtcbin works on its own copy.
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(type, sdp);
    GstElement *webrtc = _shared->webrtc;
    const QByteArray name = signal.toUtf8();
    const std::shared_ptr<PromiseState> state = promised([webrtc, name, desc](GstPromise *p) {
        g_signal_emit_by_name(webrtc, name.constData(), desc, p);
    });
    gst_webrtc_session_description_free(desc);
    co_await state->done;
    const QString error = replyError(state->reply);
    // webrtcbin answers a successful set with no structure at all, so "no reply" means success
    // here.
    if (!error.isEmpty() && error != QStringLiteral("no reply"))
        throw std::runtime_error(error.toStdString());
}

QCoro::Task<> PeerConnectionImpl::setLocalDescription(RtcSessionDescription description)
{
    co_await setDescription(QStringLiteral("set-local-description"), std::move(description));
}

QCoro::Task<> PeerConnectionImpl::setRemoteDescription(RtcSessionDescription description)
{
    // Both values are read before the description is moved into setDescription.
    const bool answer = description.type != QStringLiteral("offer");
    const QString sdp = description.sdp.value_or(QString());
    const std::shared_ptr<Shared> shared = _shared;
    co_await setDescription(QStringLiteral("set-remote-description"), std::move(description));
    // Events go out in the format the answer took for the sender's section; an answer of ours
    // names none.
    for (const auto &sender : std::as_const(shared->senders)) {
        if (!sender->dtmfSender || !sender->sinkPad)
            continue;
        std::optional<TelephoneEventFormat> format;
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(sender->sinkPad, "transceiver", &transceiver, nullptr);
        if (transceiver && answer) {
            // The largest guint stands for a transceiver that has no media section yet; the format
            // then stays empty, as it does for an offer.
            guint mline = G_MAXUINT;
            g_object_get(transceiver, "mlineindex", &mline, nullptr);
            if (mline != G_MAXUINT)
                format = telephoneEventOf(sdp, int(mline));
        }
        if (transceiver)
            gst_object_unref(transceiver);
        sender->dtmfSender->setFormat(format);
    }
    // dispose may have run during the wait.
    if (!shared->closed)
        shared->followRemoteDirections();
}

QCoro::Task<> PeerConnectionImpl::addCandidate(Candidate candidate)
{
    // An empty candidate, which marks the end of the candidates, is not passed on. The section is
    // addressed by its index; the mid is not used.
    if (!candidate.candidate.isEmpty() && !_shared->closed)
        g_signal_emit_by_name(_shared->webrtc, "add-ice-candidate", guint(candidate.sdpMLineIndex),
                              candidate.candidate.toUtf8().constData());
    co_return;
}

// Puts the track's sender bin into the running pipeline and links it to a new webrtcbin sink pad.
// Gives null for a track that is not a LocalTrack, for a closed connection, or when the bin cannot
// be built.
SenderPtr PeerConnectionImpl::addTrack(TrackPtr track, StreamPtr stream)
{
    auto local = std::dynamic_pointer_cast<LocalTrack>(track);
    if (!local || _shared->closed)
        return nullptr;
    GstElement *bin = local->buildSender();
    if (!bin)
        return nullptr;
    gst_bin_add(GST_BIN(_shared->pipeline), bin);
    // Requested with the RTP caps, so that the transceiver knows its kind at once: an answerer's
    // remote offer is matched to its transceivers by kind, and one of unknown kind (video whose
    // encoder has not negotiated yet) is passed over for a new receive-only one.
    GstCaps *caps = local->rtpCaps();
    // The template belongs to the element class and is not released. The requested pad comes with
    // a reference, which the sender keeps until removeTrack.
    GstPadTemplate *templ
        = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(_shared->webrtc), "sink_%u");
    GstPad *sinkPad = gst_element_request_pad(_shared->webrtc, templ, nullptr, caps);
    gst_caps_unref(caps);
    // The property is looked up first because not every webrtcbin has it. Tracks given the same
    // stream id can be grouped again by the receiver.
    if (stream && g_object_class_find_property(G_OBJECT_GET_CLASS(sinkPad), "msid"))
        g_object_set(sinkPad, "msid", stream->id().toUtf8().constData(), nullptr);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // Send and receive, so that the same media section can also carry the other side's track.
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                     nullptr);
        gst_object_unref(transceiver);
    }
    GstPad *out = gst_element_get_static_pad(bin, "src");
    gst_pad_link(out, sinkPad);
    gst_object_unref(out);
    // An element added to a playing pipeline stays in its own state until told otherwise, and
    // without this the bin would never produce data.
    gst_element_sync_state_with_parent(bin);
    ++_shared->localChanges;
    auto sender = std::make_shared<SenderImpl>();
    sender->trackRef = track;
    sender->bin = bin;
    sender->sinkPad = sinkPad;
    // Can be null, so each use of it is guarded.
    sender->dtmfSender = DtmfSenderImpl::of(bin);
    _shared->senders.append(sender);
    return sender;
}

QList<SenderPtr> PeerConnectionImpl::senders() const
{
    QList<SenderPtr> out;
    for (const auto &sender : _shared->senders)
        out.append(sender);
    return out;
}

// Takes the sender's bin out of the pipeline but keeps its transceiver, and with it the media
// section.
void PeerConnectionImpl::removeTrack(const SenderPtr &sender)
{
    auto impl = std::dynamic_pointer_cast<SenderImpl>(sender);
    // Removal doubles as the membership test: a second call with the same sender, or a sender of
    // another connection, changes nothing.
    if (!impl || !_shared->senders.removeOne(impl))
        return;
    ++_shared->localChanges;
    if (auto local = std::dynamic_pointer_cast<LocalTrack>(impl->trackRef))
        local->detached();
    if (impl->dtmfSender)
        impl->dtmfSender->setFormat(std::nullopt);
    GstPad *out = gst_element_get_static_pad(impl->bin, "src");
    gst_pad_unlink(out, impl->sinkPad);
    gst_object_unref(out);
    // The bin goes to NULL before it is removed, because removal can drop its last reference and a
    // running element must not be destroyed. impl->bin must not be used after that.
    gst_element_set_state(impl->bin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(_shared->pipeline), impl->bin);
    // The transceiver stays, sending nothing; the next offer tells the other side.
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(impl->sinkPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE,
                     nullptr);
        gst_object_unref(transceiver);
    }
    // Only the reference is dropped; the pad is not released from webrtcbin, since its transceiver
    // has to stay.
    gst_object_unref(impl->sinkPad);
    impl->sinkPad = nullptr;
    Shared *s = _shared.get();
    // Asks for negotiation itself, without the count comparison used for webrtcbin's signal, and
    // through post so that the handler does not run inside this call.
    post(&s->context, [s] {
        if (!s->closed && s->handlers.onRenegotiationNeeded)
            s->handlers.onRenegotiationNeeded();
    });
}

DataChannelPtr PeerConnectionImpl::createDataChannel(QString label)
{
    GstStructure *options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(_shared->webrtc, "create-data-channel", label.toUtf8().constData(),
                          options, &channel);
    gst_structure_free(options);
    if (!channel)
        return nullptr;
    auto state = std::make_shared<ChannelState>();
    // The signal returns a reference that is ours, so none is added here.
    state->channel = channel;
    state->connectSignals();
    // Kept so that dispose can disconnect the channel's signals.
    _shared->channels.append(state);
    ++_shared->localChanges;
    return std::make_shared<DataChannelImpl>(state);
}

// Reports received packets per inbound RTP stream and, for audio tracks with a measured level,
// that level. A closed connection gives an empty list.
QCoro::Task<QList<StatsReport>> PeerConnectionImpl::getStats()
{
    QList<StatsReport> reports;
    if (_shared->closed)
        co_return reports;
    GstElement *webrtc = _shared->webrtc;
    const std::shared_ptr<PromiseState> state = promised(
        [webrtc](GstPromise *p) { g_signal_emit_by_name(webrtc, "get-stats", nullptr, p); });
    co_await state->done;
    if (state->reply) {
        // The reply holds one nested structure per statistic, with the field name as its id.
        // Returning TRUE moves on to the next field; FALSE would end the walk.
        gst_structure_foreach(
            state->reply,
            [](GQuark field, const GValue *value, gpointer data) -> gboolean {
                if (!GST_VALUE_HOLDS_STRUCTURE(value))
                    return TRUE;
                const GstStructure *s = gst_value_get_structure(value);
                GstWebRTCStatsType type;
                if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)
                    || type != GST_WEBRTC_STATS_INBOUND_RTP)
                    return TRUE;
                guint64 packets = 0;
                gst_structure_get_uint64(s, "packets-received", &packets);
                static_cast<QList<StatsReport> *>(data)->append(StatsReport {
                    QString::fromUtf8(g_quark_to_string(field)), QStringLiteral("inbound-rtp"),
                    Json { { "packetsReceived", qint64(packets) } } });
                return TRUE;
            },
            &reports);
    }
    // Locked only after the wait, so the mutex is never held while the coroutine is suspended.
    QMutexLocker lock(&_shared->tracksMutex);
    for (const auto &track : std::as_const(_shared->remoteTracks)) {
        if (track->kind() == QStringLiteral("audio") && track->hasLevel()) {
            reports.append(StatsReport { track->id(), QStringLiteral("track"),
                                         Json { { "trackIdentifier", track->id().toStdString() },
                                                { "audioLevel", track->level() } } });
        }
    }
    co_return reports;
}

SignalingState PeerConnectionImpl::signalingState() const
{
    GstWebRTCSignalingState state;
    g_object_get(_shared->webrtc, "signaling-state", &state, nullptr);
    return signalingOf(state);
}

PeerConnectionState PeerConnectionImpl::connectionState() const
{
    // Answered from the flag, because the pipeline can outlive the close while TURN is released
    // and its property may still say connected.
    if (_shared->closed)
        return PeerConnectionState::Closed;
    GstWebRTCPeerConnectionState state;
    g_object_get(_shared->webrtc, "connection-state", &state, nullptr);
    return connectionOf(state);
}

void PeerConnectionImpl::close()
{
    dispose();
}

void PeerConnectionImpl::dispose()
{
    // Makes a repeated close harmless, including the destructor's call after close().
    if (_shared->closed)
        return;
    Shared *s = _shared.get();
    // Set first, so that calls already posted find it and do nothing. Clearing the handlers then
    // releases whatever they captured.
    s->closed = true;
    s->handlers = {};
    for (const auto &sender : std::as_const(s->senders)) {
        if (sender->dtmfSender)
            sender->dtmfSender->setFormat(std::nullopt);
    }
    // The callbacks hold s as a bare pointer, so they are disconnected before the shared state can
    // go away. The channels' callbacks are matched by their own state in the same way.
    g_signal_handlers_disconnect_by_data(s->webrtc, s);
    for (const auto &channel : std::as_const(s->channels))
        g_signal_handlers_disconnect_by_data(channel->channel, channel.get());

    // The pipeline stops once libnice has released its TURN allocations; the shared state
    // lives until then.
    struct Teardown
    {
        std::shared_ptr<Shared> shared;
        // Both the agent's close and the timer call finish; the first does the work and the other
        // returns.
        bool done = false;
        void finish()
        {
            if (done)
                return;
            done = true;
            // NULL has to come before the reset, which can destroy Shared and with it the
            // pipeline.
            gst_element_set_state(shared->pipeline, GST_STATE_NULL);
            // Released now because the timer's lambda can keep this Teardown for the rest of its
            // three seconds.
            shared.reset();
        }
    };
    auto teardown = std::make_shared<Teardown>(Teardown { _shared });
    NiceAgent *agent = nullptr;
    // Without a TURN server there is no allocation to give back, so agent stays null and the
    // pipeline stops at once.
    if (s->usesTurn) {
        GObject *ice = nullptr;
        g_object_get(s->webrtc, "ice-agent", &ice, nullptr);
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (ice)
            g_object_unref(ice);
    }
    if (agent) {
        nice_agent_close_async(
            agent,
            [](GObject *, GAsyncResult *, gpointer data) {
                // The heap copy carries the teardown through the C callback and is deleted there;
                // t keeps it alive for the posted call.
                auto *held = static_cast<std::shared_ptr<Teardown> *>(data);
                std::shared_ptr<Teardown> t = *held;
                delete held;
                post(nullptr, [t] { t->finish(); });
            },
            new std::shared_ptr<Teardown>(teardown));
        g_object_unref(agent);
        // A close that never reports back must not keep the pipeline.
        QTimer::singleShot(3000, QCoreApplication::instance(), [teardown] { teardown->finish(); });
    } else {
        teardown->finish();
    }
}

} // namespace vx::gst
