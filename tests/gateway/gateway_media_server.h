#pragma once

#include "gateway_types.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vx::gateway {

// The stand-in for the service's media server: one webrtcbin per call member, each in its own
// pipeline. It answers the member's offers, decodes what the member sends and sends it on to
// every other member of the call as a stream of its own whose id is the sender's server id
// (re-encoded: decoded media crosses pipelines through GStreamer's inter elements). When a
// member's media comes or goes it renegotiates with the others (RTC_OFFER through `send`) and
// tells them on their "main" data channel (onTrack, onRemoveTrack).
//
// Everything runs on the gateway's event loop; webrtcbin's replies are awaited there, which is
// fine because webrtcbin works on threads of its own.
class MediaServer : public QObject
{
    Q_OBJECT
public:
    // Sends a realtime message of `type` ("RTC_OFFER", "RTC_CANDIDATE") to a member.
    using Send = std::function<void(const QString &member, const char *type, QString content)>;

    explicit MediaServer(Send send);
    ~MediaServer() override;

    // False when GStreamer lacks webrtcbin, the codecs or the inter elements: offers are then
    // answered by nobody.
    static bool available();

    // The peer-connection configuration of the service's client configuration ("iceServers",
    // "iceTransportPolicy"); the media server relays through the same TURN servers.
    void setConfiguration(const Json &pcConfiguration);

    // Answers the member's offer: a new peer connection for a new member, for a member coming
    // back (`rejoin`) and for an offer of another ICE session; else a renegotiation. None when
    // the offer cannot be applied.
    std::optional<QString> answer(const QString &callId, const QString &member,
                                  const QString &offer, bool rejoin = false);
    // The member's answer to the media server's last offer.
    bool takeAnswer(const QString &callId, const QString &member, const QString &answer);
    // A candidate the member gathered (an empty call id: before its call exists); kept for the
    // member's next peer connection too, which it may overtake.
    void addCandidate(const QString &callId, const QString &member, const QString &candidate,
                      int mLineIndex);
    // The member left: its peer connection closes and the others stop getting its media.
    void leave(const QString &callId, const QString &member);
    void endCall(const QString &callId);

    // What reached the media server from a member so far: decoded audio buffers, video frames.
    qint64 audioBuffersFrom(const QString &callId, const QString &member) const;
    qint64 videoFramesFrom(const QString &callId, const QString &member) const;
    // Members with a peer connection in the call.
    QStringList members(const QString &callId) const;
    // Peer connections of every call.
    qsizetype peerCount() const { return _peers.size(); }

    struct Peer;

private:
    static QString key(const QString &callId, const QString &member);
    std::shared_ptr<Peer> peerOf(const QString &callId, const QString &member) const;
    std::shared_ptr<Peer> openPeer(const QString &callId, const QString &member);
    void closePeer(const std::shared_ptr<Peer> &peer);
    // A member's track reached the media server: every other member gets it.
    void onIncoming(Peer *peer, const QString &kind, const QString &channel);
    // The member's offer sends no video (`sending`: the sections that send video now): the
    // others lose its video; the same sections sending again bring it back.
    void dropStoppedVideo(const std::shared_ptr<Peer> &peer, const QStringList &sending);
    void forward(const std::shared_ptr<Peer> &to, const QString &from, const QString &kind,
                 const QString &channel);
    void unforward(const QString &callId, const QString &from, const QString &kind);
    // Offers the peer's new streams, now or once its signalling is stable.
    void renegotiate(const std::shared_ptr<Peer> &peer);
    // The member took an offer: the streams it named start to flow.
    void openOffered(const std::shared_ptr<Peer> &peer);
    // A description of the media server with each sent stream named by its member; an offer
    // marks the streams it names as offered.
    static QString nameStreams(Peer &peer, const QString &sdp, bool offer);

    Send _send;
    Json _configuration = Json::object();
    QHash<QString, std::shared_ptr<Peer>> _peers;
    // The latest candidates of each member.
    QHash<QString, QList<std::pair<QString, int>>> _candidates;
};

} // namespace vx::gateway
