#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vx::gateway {

// The callee's media for the SIP registrar: for each call a webrtcbin that answers the offer
// with a 440 Hz tone and takes whatever comes in, and hears the caller's keys as telephone
// events (RFC 4733) when the offer names a telephone-event format of its clock. The answer
// carries its gathered candidates, as SIP has no trickle; an offer within the call (hold,
// resume) is answered by the same media.
class SipCalleeMedia
{
public:
    SipCalleeMedia();
    ~SipCalleeMedia();

    // False when GStreamer lacks webrtcbin or Opus.
    static bool available();

    // The addresses it gathers candidates on; loopback alone unless set.
    void setIceAddresses(QStringList addresses) { _iceAddresses = std::move(addresses); }
    // The clock of the telephone-event format the answer takes from the offer (8000 unless
    // set); 0 takes none, so the caller has to send its keys another way.
    void setTelephoneEventRate(int rate) { _eventRate = rate; }
    // Each key heard, and how long its event lasted by the format's clock, on the event loop.
    using KeyHandler = std::function<void(const QString &callId, QChar key, int durationMs)>;
    void setKeyHandler(KeyHandler handler) { _onKey = std::move(handler); }

    std::optional<QString> answer(const QString &callId, const QString &offer);
    void end(const QString &callId);

    struct Call;

private:
    std::optional<QString> start(const QString &callId, const QString &offer);

    QHash<QString, std::shared_ptr<Call>> _calls;
    QStringList _iceAddresses { QStringLiteral("127.0.0.1") };
    int _eventRate = 8000;
    KeyHandler _onKey;
};

} // namespace vx::gateway
