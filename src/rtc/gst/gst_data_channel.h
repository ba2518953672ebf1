/*
 * Carries text messages over a webrtcbin data channel. The GStreamer signal handlers do no work
 * themselves: they post to the state's context object, and the posted calls deliver text or mark
 * the channel open. Two queues bridge the gaps: one for text sent before the opening, one for text
 * arriving before a handler is set. The state needs its channel set before connectSignals is
 * called.
 */
#pragma once

#include "rtc/gst/gst_tracks.h"

#include <gst/webrtc/webrtc.h>

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace vx::gst {

// Data channel messages above this are refused rather than cut.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;

// What a data channel's GStreamer callbacks reach.
struct ChannelState
{
    QObject context;
    // The state owns one reference, which its destructor drops.
    GstWebRTCDataChannel *channel = nullptr;
    std::function<void(QString)> onMessage;
    QStringList received;
    QStringList outgoing;
    bool open = false;

    ~ChannelState()
    {
        // The handlers hold this state as a bare pointer, and the channel may outlive it through
        // other references, so they are disconnected first.
        if (channel) {
            g_signal_handlers_disconnect_by_data(channel, this);
            gst_object_unref(channel);
        }
    }
    void connectSignals()
    {
        g_signal_connect(channel, "on-message-string",
                         G_CALLBACK(+[](GstWebRTCDataChannel *, const gchar *text, gpointer data) {
                             auto *state = static_cast<ChannelState *>(data);
                             // The text belongs to the signal emission and may be gone when the
                             // posted call runs, hence the copy.
                             const QString copy = QString::fromUtf8(text);
                             post(&state->context, [state, copy] { state->deliver(copy); });
                         }),
                         this);
        g_signal_connect(channel, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel *, gpointer data) {
                             auto *state = static_cast<ChannelState *>(data);
                             post(&state->context, [state] { state->opened(); });
                         }),
                         this);
        // Read after on-open is connected: a channel that is already open will not emit the signal
        // again.
        GstWebRTCDataChannelState ready = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
        g_object_get(channel, "ready-state", &ready, nullptr);
        open = ready == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
    }
    void deliver(const QString &text)
    {
        if (onMessage)
            onMessage(text);
        else
            received.append(text);
    }
    void opened()
    {
        open = true;
        for (const QString &text : std::exchange(outgoing, {}))
            g_signal_emit_by_name(channel, "send-string", text.toUtf8().constData());
    }
};

// A data channel of webrtcbin; what it sends before the channel opens waits for the opening, and
// what arrives before a message handler is set waits for the handler.
class DataChannelImpl : public DataChannel
{
public:
    explicit DataChannelImpl(std::shared_ptr<ChannelState> state)
        : _state(std::move(state))
    {
    }
    QString label() const override
    {
        gchar *label = nullptr;
        g_object_get(_state->channel, "label", &label, nullptr);
        const QString text = QString::fromUtf8(label);
        g_free(label);
        return text;
    }
    bool send(const QString &text) override
    {
        // The limit counts UTF-8 bytes, not characters: 30000 characters of three bytes make 90000
        // bytes, above 65536, and are refused.
        if (text.toUtf8().size() > kMaxMessageBytes)
            return false;
        if (!_state->open) {
            // True here means queued; opened() sends the queue in the order of the calls.
            _state->outgoing.append(text);
            return true;
        }
        g_signal_emit_by_name(_state->channel, "send-string", text.toUtf8().constData());
        return true;
    }
    void close() override { gst_webrtc_data_channel_close(_state->channel); }
    void setMessageHandler(std::function<void(QString)> onMessage) override
    {
        // The handler must be in place before the replay, or deliver would put each text back into
        // the queue.
        _state->onMessage = std::move(onMessage);
        for (const QString &text : std::exchange(_state->received, {}))
            _state->deliver(text);
    }

private:
    std::shared_ptr<ChannelState> _state;
};

} // namespace vx::gst
