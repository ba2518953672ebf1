#pragma once

#include "rtc/media/media_engine.h"
#include "sip/sip_message.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vx::sip {

enum class SipRegistrationState { None, Registered, Unregistered, Failed };

// How long a key sounds, as an event or in an INFO, and the pause between two events.
inline constexpr std::chrono::milliseconds kDtmfDuration { 100 };
inline constexpr std::chrono::milliseconds kDtmfGap { 70 };

enum class SipCallState {
    None,
    Stream,
    CallInitiation,
    Connecting,
    Progress,
    Accepted,
    Confirmed,
    Refer,
    Hold,
    Unhold,
    Muted,
    Unmuted,
    Failed,
    Ended,
};

// "CALL_INITIATION", "CONFIRMED", ...: the names the logs use.
QString toString(SipCallState state);
QString toString(SipRegistrationState state);

struct SipCallStateEvent
{
    SipCallState state = SipCallState::None;
    // The stream of a Stream event, and whether it is the local one.
    StreamPtr stream;
    bool local = false;
    // Why the call failed or ended ("Busy", "Canceled", "Request Timeout", "BYE", ...) and the
    // SIP status behind it, 0 when none.
    QString cause;
    int statusCode = 0;
};

// The media of one call: the engine's side of the offer and answer, the keys and the microphone.
class SipMediaSession
{
public:
    virtual ~SipMediaSession() = default;
    // The local SDP offer; empty when the media could not be set up.
    virtual QCoro::Task<QString> createOffer() = 0;
    // False when the answer cannot be applied.
    virtual QCoro::Task<bool> applyAnswer(QString sdp) = 0;
    virtual StreamPtr localStream() const = 0;
    // One key of "0"-"9", "*", "#", "A"-"D" as a telephone event (RFC 4733) in the media,
    // after the keys still being sent; false when the answer took no telephone events, and the
    // key goes in a SIP INFO instead.
    virtual bool sendDtmf(QChar tone) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void close() = 0;
};

class SipUserAgent;

// One outgoing call; the user agent owns its dialog and reports its events.
class SipCall
{
public:
    // The number (the user part of the called URI).
    QString remoteIdentity() const { return _remoteIdentity; }
    QString callId() const { return _callId; }
    SipCallState state() const { return _state; }
    bool isEstablished() const { return _established; }
    bool isEnded() const { return _ended; }

    // Ends the call: CANCEL while it rings, BYE once answered. The status is what a rejection
    // of an incoming call would carry; an outgoing one has no status to send.
    void hangup(int statusCode = 603);
    void mute();
    void unmute();
    void hold();
    void unhold();
    // Each character of `tones` in turn, as telephone events in the media, or in INFO requests
    // ("application/dtmf-relay") when the answer took no telephone events.
    void sendDtmf(const QString &tones);

private:
    friend class SipUserAgent;
    SipUserAgent *_agent = nullptr;
    QString _remoteIdentity;
    QString _targetUri;
    QString _callId;
    QString _localTag;
    QString _remoteTag;
    QString _remoteTarget;
    quint32 _cseq = 1;
    // The INVITE of the last transaction; CANCEL copies it.
    std::optional<SipMessage> _invite;
    std::optional<SipMessage> _ack;
    QString _localSdp;
    std::unique_ptr<SipMediaSession> _media;
    SipCallState _state = SipCallState::None;
    bool _provisional = false;
    bool _cancelPending = false;
    bool _established = false;
    bool _ended = false;
    bool _authenticated = false;
    bool _onHold = false;
    bool _reinvitePending = false;
};

using SipCallPtr = std::shared_ptr<SipCall>;

} // namespace vx::sip
