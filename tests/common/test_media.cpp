/*
 * Renders small media files by playing textual GStreamer pipelines until they end. The two writers
 * only compose a description; runToFile gives its sink the target path, starts it, waits on the
 * bus and turns the outcome into a text that is empty on success. The voice writer passes that
 * text on, while the video writer reduces it to true or false.
 */
#include "test_media.h"

#include <gst/gst.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace vx::test {

namespace {

// Lets unique_ptr own any GstObject, here elements and the bus. It is not called for a null
// pointer, so a failed lookup needs no special case.
struct Unref
{
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using Element = std::unique_ptr<GstElement, Unref>;

bool hasElement(const char *name)
{
    // The lookup hands over a reference, so a factory that was found must be released even though
    // only its existence matters.
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// Runs the GStreamer pipeline `description`, whose last element is a filesink named "out",
// into `path` until its end. Empty when written; else why not.
QString runToFile(const QString &description, const QString &path)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QDir().mkpath(QFileInfo(path).absolutePath());
    GError *error = nullptr;
    // Owned before the error is looked at: gst_parse_launch can return a partly built pipeline
    // together with an error, and the early return below then still releases it.
    Element pipeline(gst_parse_launch(description.toUtf8().constData(), &error));
    if (error) {
        const QString why = QString::fromUtf8(error->message);
        g_error_free(error);
        return QStringLiteral("the pipeline was not made: ") + why;
    }
    Element sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    // The path is set as a property, not written into the description, so blanks and quotes in it
    // never reach the pipeline parser.
    g_object_set(sink.get(), "location", path.toUtf8().constData(), nullptr);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    std::unique_ptr<GstBus, Unref> bus(gst_element_get_bus(pipeline.get()));
    // Blocks for at most 60 s and gives null on timeout. The end-of-stream message comes only
    // after the sink has received everything, including the index that mp4mux writes last.
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus.get(), 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    QString why;
    if (!message) {
        why = QStringLiteral("the pipeline did not end");
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        why = QStringLiteral("the pipeline failed: ") + QString::fromUtf8(failure->message);
        g_error_free(failure);
    }
    if (message)
        gst_message_unref(message);
    // An element must be back in the NULL state before its last reference goes, and this also
    // closes the file before the caller reads it.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return why;
}

} // namespace

QString writeVoiceRecording(const QString &path, int seconds)
{
    // Needed before the encoder lookup below, which queries the registry; the same check in
    // runToFile would come too late.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // FFmpeg's encoder (gstreamer1.0-libav), else VisualOn's (gstreamer1.0-plugins-bad).
    const char *encoder = hasElement("avenc_aac") ? "avenc_aac"
        : hasElement("voaacenc")                  ? "voaacenc"
                                                  : nullptr;
    if (!encoder)
        return QStringLiteral("no AAC encoder (scripts/setup installs gstreamer1.0-libav)");
    constexpr int kRate = 44100;
    constexpr int kSamplesPerBuffer = 1024;
    // The length is rounded down to whole buffers: 2 seconds give 88200 / 1024 = 86 buffers, or
    // 88064 samples, just under 2 s.
    return runToFile(QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=%2 freq=440 ! "
                                    "audio/x-raw,rate=%3,channels=1 ! audioconvert ! %4 ! "
                                    "mp4mux ! filesink name=out")
                         .arg(seconds * kRate / kSamplesPerBuffer)
                         .arg(kSamplesPerBuffer)
                         .arg(kRate)
                         .arg(QLatin1String(encoder)),
                     path);
}

bool writeTestVideo(const QString &path, int seconds, int width, int height)
{
    // The frame count uses the same 15 as the framerate in the caps, so 3 seconds are 45 frames;
    // change both together.
    return runToFile(QStringLiteral("videotestsrc pattern=snow num-buffers=%1 ! "
                                    "video/x-raw,width=%2,height=%3,framerate=15/1 ! "
                                    "videoconvert ! openh264enc ! h264parse ! mp4mux ! "
                                    "filesink name=out")
                         .arg(seconds * 15)
                         .arg(width)
                         .arg(height),
                     path)
        .isEmpty();
}

} // namespace vx::test
