#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vx::gateway {

// The callee's media for the SIP registrar: for each call a webrtcbin that answers the offer
// with a 440 Hz tone on 127.0.0.1 and takes whatever comes in. The answer carries its gathered
// candidates, as SIP has no trickle.
class SipCalleeMedia
{
public:
    SipCalleeMedia();
    ~SipCalleeMedia();

    // False when GStreamer lacks webrtcbin or Opus.
    static bool available();

    std::optional<QString> answer(const QString &callId, const QString &offer);
    void end(const QString &callId);

    struct Call;

private:
    QHash<QString, std::shared_ptr<Call>> _calls;
};

} // namespace vx::gateway
