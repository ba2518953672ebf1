#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the stand-in media server reads from and writes into session descriptions, and the
// description steps of its webrtcbins (awaited on the calling thread; the SIP callee's too).
namespace vx::gateway {

// VX_MEDIA_SERVER_TRACE=1 prints what the media server does, for a failing call test.
void trace(const QString &line);

// Applies a session description; false when it does not parse or webrtcbin refuses it.
bool applyDescription(GstElement *webrtc, const char *signal, GstWebRTCSDPType type,
                      const QString &text);
// Creates an offer or an answer ("create-offer" / "create-answer", its reply's `field`) and
// gives its text.
std::optional<QString> createDescription(GstElement *webrtc, const char *signal, const char *field);
// The same, set as the local description.
std::optional<QString> describeLocal(GstElement *webrtc, const char *signal, const char *field);

QString iceUfrag(const QString &sdp);
// The media sections of a session description, each as its lines; the lines before the first
// into `session`.
QList<QStringList> mediaSections(const QString &sdp, QStringList *session = nullptr);
// The mids of the sections on which the offer's sender sends video.
QStringList videoSendingMids(const QString &offer);
// Gives the transceivers the member's offer made the caps of their sections, so that webrtcbin
// can offer those sections again once their media flows (without them its later offers fail).
void pinOfferedCaps(GstElement *webrtc, const QString &offer);
// The codec of received RTP caps as fixed caps text (media, encoding, payload type, clock rate).
QString receivedCaps(const GstCaps *caps);
// "turn://user:password@host:port" as webrtcbin takes a TURN server; empty for other schemes.
QString turnUri(const QString &url, const QString &user, const QString &credential);

} // namespace vx::gateway
