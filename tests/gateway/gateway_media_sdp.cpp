#define GST_USE_UNSTABLE_API
#include "gateway_media_sdp.h"

#include <gst/sdp/sdp.h>

#include <QUrl>

#include <cstdio>

namespace vx::gateway {

void trace(const QString &line)
{
    static const bool on = qEnvironmentVariableIsSet("VX_MEDIA_SERVER_TRACE");
    if (on)
        std::fprintf(stderr, "media server: %s\n", qPrintable(line));
}

namespace {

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

} // namespace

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

std::optional<QString> createDescription(GstElement *webrtc, const char *signal, const char *field)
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
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return out;
}

std::optional<QString> describeLocal(GstElement *webrtc, const char *signal, const char *field)
{
    const std::optional<QString> text = createDescription(webrtc, signal, field);
    const GstWebRTCSDPType type = QLatin1String(field) == QLatin1String("offer")
        ? GST_WEBRTC_SDP_TYPE_OFFER
        : GST_WEBRTC_SDP_TYPE_ANSWER;
    if (!text || !applyDescription(webrtc, "set-local-description", type, *text))
        return std::nullopt;
    return text;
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
QList<QStringList> mediaSections(const QString &sdp, QStringList *session)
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

} // namespace vx::gateway
