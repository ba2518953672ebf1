/*
 * Plays DTMF keys as RTP telephone events within a sender's audio stream. The pipeline text names
 * the mux and the event source, and holdCodecCaps and DtmfSenderImpl::of later find them in the
 * bin by those names. After setFormat has given a format, insertDtmf queues keys and playNext
 * works through the queue with two timers for each key, one for the tone and one for the gap. A
 * buffer probe meanwhile converts the events' durations to the format's clock.
 */
#include "rtc/gst/gst_dtmf_sender.h"

#include "utils/clock.h"

#include <gst/rtp/rtp.h>

#include <algorithm>

namespace vx::gst {

namespace {

using std::chrono::milliseconds;

// The audio's clock, which the events' timestamps and rtpdtmfsrc's counting follow.
constexpr int kAudioClock = 48000;
// The events' level: 10 dBm0 below the loudest.
constexpr int kVolume = 10;

using ClockRate = std::shared_ptr<std::atomic<int>>;

// An event format of another clock keeps the audio's timestamps (one stream, one clock) and
// counts its durations in its own clock.
GstPadProbeReturn rescaleDuration(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    // Zero means that no format is set; packets then pass unchanged, as they do when the format's
    // clock is the audio's own.
    const int rate = (*static_cast<ClockRate *>(data))->load();
    if (rate <= 0 || rate == kAudioClock)
        return GST_PAD_PROBE_OK;
    // Making the buffer writable may replace it with a copy and gives up the old reference, so the
    // probe info must point to the new one.
    GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READWRITE, &rtp))
        return GST_PAD_PROBE_OK;
    // A telephone event's payload is four bytes: the event code, flags with the volume, and the
    // duration as a big-endian 16-bit number.
    if (gst_rtp_buffer_get_payload_len(&rtp) >= 4) {
        auto *payload = static_cast<guint8 *>(gst_rtp_buffer_get_payload(&rtp));
        const quint64 duration = (quint64(payload[2]) << 8) | payload[3];
        // For example, 160 ms is 7680 at 48000; for a clock of 8000 it becomes 7680 * 8000 / 48000
        // = 1280, written as the bytes 5 and 0.
        const quint64 scaled = duration * quint64(rate) / kAudioClock;
        payload[2] = guint8(scaled >> 8);
        payload[3] = guint8(scaled & 0xff);
    }
    gst_rtp_buffer_unmap(&rtp);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn dropEventCaps(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    // Empty caps have no first structure to ask for, so they are treated like caps without an
    // encoding name and pass.
    const GstStructure *s
        = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    const char *encoding = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
    return encoding && g_ascii_strcasecmp(encoding, "TELEPHONE-EVENT") == 0 ? GST_PAD_PROBE_DROP
                                                                            : GST_PAD_PROBE_OK;
}

// Downstream asks what the stream can be before it flows (webrtcbin, to offer the codec): the
// audio's answer, as the events' caps have nothing in common with it.
GstPadProbeReturn answerCodecCaps(GstPad *, GstPadProbeInfo *info, gpointer mux)
{
    GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS)
        return GST_PAD_PROBE_OK;
    // The audio's pad exists only once the audio branch is linked; until then the query goes on to
    // the mux.
    GstPad *audio = gst_element_get_static_pad(GST_ELEMENT(mux), "sink_0");
    if (!audio)
        return GST_PAD_PROBE_OK;
    GstCaps *filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps *caps = gst_pad_peer_query_caps(audio, filter);
    gst_object_unref(audio);
    gst_query_set_caps_result(query, caps);
    gst_caps_unref(caps);
    // Marks the query as answered, so the mux does not get to replace the result with its own.
    return GST_PAD_PROBE_HANDLED;
}

} // namespace

QString dtmfMuxDescription()
{
    // The payload type 101 is only a starting value; setFormat replaces it with the format's.
    return QStringLiteral("rtpdtmfmux name=dtmfmux "
                          "rtpdtmfsrc name=dtmf pt=101 ! "
                          "capsfilter caps=\"application/x-rtp,clock-rate=%1\" ! "
                          "dtmfmux.priority_sink_0 ")
        .arg(kAudioClock);
}

void holdCodecCaps(GstElement *bin)
{
    GstElement *mux = gst_bin_get_by_name(GST_BIN(bin), "dtmfmux");
    if (!mux)
        return;
    GstPad *out = gst_element_get_static_pad(mux, "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, dropEventCaps, nullptr, nullptr);
    // A pad's probes go before its element.
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, answerCodecCaps, mux, nullptr);
    gst_object_unref(out);
    gst_object_unref(mux);
}

std::shared_ptr<DtmfSenderImpl> DtmfSenderImpl::of(GstElement *senderBin)
{
    GstElement *source = gst_bin_get_by_name(GST_BIN(senderBin), "dtmf");
    if (!source)
        return nullptr;
    // The constructor takes its own reference, so the one from the lookup is released below.
    auto sender = std::shared_ptr<DtmfSenderImpl>(new DtmfSenderImpl(source));
    gst_object_unref(source);
    return sender;
}

DtmfSenderImpl::DtmfSenderImpl(GstElement *source)
    : _source(GST_ELEMENT(gst_object_ref(source)))
    , _clockRate(std::make_shared<std::atomic<int>>(0))
{
    GstPad *out = gst_element_get_static_pad(_source, "src");
    // The probe owns a heap copy of the shared pointer, deleted with the probe, so the rate stays
    // readable on the streaming thread even after this sender is gone.
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, rescaleDuration, new ClockRate(_clockRate),
                      [](gpointer data) { delete static_cast<ClockRate *>(data); });
    gst_object_unref(out);
}

DtmfSenderImpl::~DtmfSenderImpl()
{
    // Stops an event still sounding and needs the source element for it, so it comes before the
    // reference is dropped.
    setFormat(std::nullopt);
    gst_object_unref(_source);
}

bool DtmfSenderImpl::insertDtmf(const QString &tones, milliseconds duration, milliseconds gap)
{
    if (!_format || tones.isEmpty())
        return false;
    // The whole string is checked before anything is queued: one key without an event code refuses
    // all of it.
    for (QChar key : tones) {
        if (!telephoneEventCode(key))
            return false;
    }
    // The bounds of a browser's DTMF sender.
    duration = std::clamp(duration, milliseconds(40), milliseconds(6000));
    // The gap has only a lower bound: 10 ms becomes 30 ms, while 5 s stays.
    gap = std::max(gap, milliseconds(30));
    for (QChar key : tones)
        _queue.append({ key, duration, gap });
    // A running chain of timers reaches the new keys by itself; a second start would overlap the
    // key now playing.
    if (!_playing)
        playNext();
    return true;
}

// The key being played is included until its gap is over, since only then does it leave the queue.
QString DtmfSenderImpl::toneBuffer() const
{
    QString tones;
    for (const Tone &tone : _queue)
        tones += tone.key;
    return tones;
}

void DtmfSenderImpl::setFormat(std::optional<TelephoneEventFormat> format)
{
    if (!format) {
        if (_playing && !_queue.isEmpty())
            sendEvent(false, *telephoneEventCode(_queue.first().key));
        _queue.clear();
        _playing = false;
        // Timers already set compare this number and return, so they do not touch the cleared
        // queue.
        ++_generation;
    } else {
        g_object_set(_source, "pt", guint(format->payloadType), nullptr);
    }
    _clockRate->store(format ? format->clockRate : 0);
    _format = format;
}

// Plays the front key and comes back after its gap. Two keys of 100 ms with gaps of 70 ms start at
// 0 and 170 ms, stop at 100 and 270 ms, and playing ends at 340 ms.
void DtmfSenderImpl::playNext()
{
    if (_queue.isEmpty() || !_format) {
        _playing = false;
        return;
    }
    _playing = true;
    const Tone tone = _queue.first();
    const int code = *telephoneEventCode(tone.key);
    const quint64 generation = ++_generation;
    sendEvent(true, code);
    Clock::instance().singleShot(tone.duration, &_context, [this, generation, code, tone] {
        if (generation != _generation)
            return;
        sendEvent(false, code);
        Clock::instance().singleShot(tone.gap, &_context, [this, generation] {
            if (generation != _generation)
                return;
            _queue.removeFirst();
            playNext();
        });
    });
}

void DtmfSenderImpl::sendEvent(bool start, int code)
{
    // Type 1 asks for a named telephone event. The custom event takes over the structure and
    // sending takes over the event, so only the pad is released here.
    GstStructure *s = gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT,
                                        code, "volume", G_TYPE_INT, kVolume, "start",
                                        G_TYPE_BOOLEAN, gboolean(start), nullptr);
    // The source takes its events on its source pad, as from downstream.
    GstPad *out = gst_element_get_static_pad(_source, "src");
    gst_pad_send_event(out, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, s));
    gst_object_unref(out);
}

} // namespace vx::gst
