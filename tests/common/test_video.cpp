/*
 * Makes a short H.264 clip by parsing a textual GStreamer pipeline, playing it and waiting on its
 * bus. Only an end-of-stream message counts as success.
 */
#include "test_video.h"

#include <gst/gst.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace vx::test {

bool writeTestVideo(const QString &path, int seconds, int width, int height)
{
    gst_init(nullptr, nullptr);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The quotes keep a path with blanks together as one value for the pipeline parser.
    const QByteArray description
        = QStringLiteral("videotestsrc pattern=snow num-buffers=%1 ! "
                         "video/x-raw,width=%2,height=%3,framerate=15/1 ! videoconvert ! "
                         "openh264enc ! h264parse ! mp4mux ! filesink location=\"%4\"")
              .arg(seconds * 15)
              .arg(width)
              .arg(height)
              .arg(path)
              .toUtf8();
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        if (error)
            g_error_free(error);
        return false;
    }
    // An error beside a usable pipeline is dropped; the bus message decides the result.
    if (error)
        g_error_free(error);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Null after 60 s without either message, which also gives false.
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // Must precede the last unref: elements may not be disposed of while playing.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}

} // namespace vx::test
