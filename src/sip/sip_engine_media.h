#pragma once

#include "rtc/media/media_engine.h"
#include "sip/sip_call.h"

#include <chrono>
#include <memory>

namespace vx::sip {

// The media of a SIP call on the call engine's media engine: the microphone on one peer
// connection, with the keys as telephone events on its audio sender. SIP carries no trickled
// candidates, so the offer waits for ICE gathering (at most `iceTimeout`) and carries what was
// gathered.
class EngineMediaSession : public SipMediaSession
{
public:
    EngineMediaSession(std::shared_ptr<MediaEngine> engine, Json configuration,
                       std::chrono::milliseconds iceTimeout = std::chrono::milliseconds(2000));
    ~EngineMediaSession() override;

    QCoro::Task<QString> createOffer() override;
    QCoro::Task<bool> applyAnswer(QString sdp) override;
    StreamPtr localStream() const override { return _stream; }
    bool sendDtmf(QChar tone) override;
    void setMuted(bool muted) override;
    void close() override;

    // The loudest received audio of the last level interval, 0 to 1; 0 before any.
    QCoro::Task<double> remoteAudioLevel();

    struct Shared;

private:
    std::shared_ptr<MediaEngine> _engine;
    Json _configuration;
    std::chrono::milliseconds _iceTimeout;
    StreamPtr _stream;
    PeerConnectionPtr _peer;
    SenderPtr _sender;
    std::shared_ptr<Shared> _shared;
};

// The SDP with each candidate as an "a=candidate:" line at the end of its media section, and
// "a=end-of-candidates" there when gathering completed.
QString withCandidates(const QString &sdp, const QList<Candidate> &candidates, bool complete);

} // namespace vx::sip
