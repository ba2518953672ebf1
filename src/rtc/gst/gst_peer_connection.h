#pragma once

#include "rtc/gst/gst_tracks.h"

#include <QObject>

#include <memory>

namespace vx::gst {

struct PeerConnectionOptions
{
    bool testSinks = false;
    QString iceAddress;
    // The audio output device's element (owned reference) or none for the default.
    GstDevice *audioOutput = nullptr;
};

// One webrtcbin in its own pipeline. Its callbacks arrive on GStreamer threads and are posted to
// the event loop; decoders are linked and data channels connected on those threads, as webrtcbin
// needs.
class PeerConnectionImpl : public PeerConnection
{
public:
    // None when webrtcbin cannot be made.
    static std::shared_ptr<PeerConnectionImpl> create(const Json &configuration,
                                                      PeerConnectionOptions options);
    ~PeerConnectionImpl() override;

    void setHandlers(Handlers handlers) override;
    QCoro::Task<RtcSessionDescription> createOffer(Json constraints) override;
    QCoro::Task<RtcSessionDescription> createAnswer(Json constraints) override;
    QCoro::Task<> setLocalDescription(RtcSessionDescription description) override;
    QCoro::Task<> setRemoteDescription(RtcSessionDescription description) override;
    QCoro::Task<> addCandidate(Candidate candidate) override;
    SenderPtr addTrack(TrackPtr track, StreamPtr stream) override;
    QList<SenderPtr> senders() const override;
    void removeTrack(const SenderPtr &sender) override;
    DataChannelPtr createDataChannel(QString label) override;
    QCoro::Task<QList<StatsReport>> getStats() override;
    SignalingState signalingState() const override;
    PeerConnectionState connectionState() const override;
    void close() override;
    void dispose() override;

    struct Shared;

private:
    PeerConnectionImpl() = default;
    QCoro::Task<RtcSessionDescription> describe(QString signal, QString field);
    QCoro::Task<> setDescription(QString signal, RtcSessionDescription description);

    std::shared_ptr<Shared> _shared;
};

} // namespace vx::gst
