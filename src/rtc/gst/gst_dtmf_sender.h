#pragma once

#include "rtc/media/media_engine.h"
#include "rtc/media/telephone_events.h"

#include <gst/gst.h>

#include <QList>
#include <QObject>

#include <atomic>
#include <optional>

namespace vx::gst {

// The end of an audio sender's description: its RTP (on `rtpmux`'s "sink_0") is joined with
// rtpdtmfsrc's telephone events by rtpdtmfmux, which holds the audio back while an event lasts
// and gives both one SSRC, sequence and clock.
QString dtmfMuxDescription();
// Shows downstream of the mux in `bin` only the codec's caps: the mux pushes each stream's caps as
// it switches, and asked what it can give it answers what the audio and the events have in
// common (nothing); webrtcbin would take either for the track's codec.
void holdCodecCaps(GstElement *bin);

// Sends the keys on the rtpdtmfsrc of one sender once a remote description took a format.
class DtmfSenderImpl : public DtmfSender
{
public:
    // The rtpdtmfsrc of the sender's bin, none when it has none.
    static std::shared_ptr<DtmfSenderImpl> of(GstElement *senderBin);
    ~DtmfSenderImpl() override;

    bool canInsertDtmf() const override { return _format.has_value(); }
    bool insertDtmf(const QString &tones, std::chrono::milliseconds duration,
                    std::chrono::milliseconds gap) override;
    QString toneBuffer() const override;

    // The format the remote description took; none stops the events and drops the queue.
    void setFormat(std::optional<TelephoneEventFormat> format);
    std::optional<TelephoneEventFormat> format() const { return _format; }

private:
    explicit DtmfSenderImpl(GstElement *source);
    struct Tone
    {
        QChar key;
        std::chrono::milliseconds duration;
        std::chrono::milliseconds gap;
    };
    void playNext();
    void sendEvent(bool start, int code);

    QObject _context;
    GstElement *_source;
    std::optional<TelephoneEventFormat> _format;
    // The events' clock, read on the streaming thread that counts their durations.
    std::shared_ptr<std::atomic<int>> _clockRate;
    QList<Tone> _queue;
    bool _playing = false;
    // Counts the events started, so a late timer of a dropped queue does nothing.
    quint64 _generation = 0;
};

} // namespace vx::gst
