/*
 * Lists the X display's screens or windows over XCB, grabs a picture of each with a one-frame
 * GStreamer pipeline, and merges the result into the sources held from earlier calls. The worker
 * handles only plain Listed values; the held sources are changed and the signals emitted after the
 * co_await. Sources keep their object for as long as their id stays listed, so holders of a
 * pointer see new names and thumbnails in it.
 */
#include "rtc/gst/gst_desktop_capturer.h"

#include "rtc/gst/gst_media_engine.h"

#include <gst/gst.h>
#include <xcb/xcb.h>

#include <QCoroFuture>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vx {

namespace {

struct Listed
{
    QString id;
    QString name;
    QByteArray thumbnail;
    // The window a thumbnail is grabbed from (a screen's root window).
    quint32 window = 0;
};

// Looks the name up without creating it (the 1 is only-if-exists), so a name that no client has
// used gives XCB_ATOM_NONE, which property() answers with no bytes.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// A property's bytes, or none.
QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // The length is counted in 32-bit units: 65536 units are 256 KiB, or 65536 window ids, and
    // what lies beyond is not read.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1 << 16), nullptr);
    QByteArray out;
    // A missing property has the type NONE. One of another type than asked comes back with its
    // real type and a length of zero, so it also ends as empty bytes.
    if (reply && reply->type != XCB_ATOM_NONE)
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    free(reply);
    return out;
}

// The display's sources of a type, without thumbnails; none without a display.
std::optional<QList<Listed>> listDisplay(CaptureSourceType type)
{
    QList<Listed> out;
    // XCB returns a connection object even when connecting failed, so the error path has to
    // disconnect as well.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    const xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    // Ids count from 0 and names from 1: the first screen is "screen:0", shown as "Screen 1".
    int number = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++number) {
        if (type == CaptureSourceType::screen) {
            out.append(Listed { QStringLiteral("screen:%1").arg(number),
                                QStringLiteral("Screen %1").arg(number + 1),
                                {},
                                it.data->root });
            continue;
        }
        const QByteArray list = property(connection, it.data->root, clients, XCB_ATOM_WINDOW);
        const auto *windows = reinterpret_cast<const xcb_window_t *>(list.constData());
        // The property is a packed array of 32-bit window ids: 12 bytes hold three windows.
        for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_window_t)); ++i) {
            QByteArray name = property(connection, windows[i], netName, utf8);
            // Windows that do not set the UTF-8 name may still have the older WM_NAME; a window
            // with neither is left out of the list.
            if (name.isEmpty())
                name = property(connection, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (name.isEmpty())
                continue;
            out.append(Listed { QStringLiteral("window:%1").arg(windows[i]),
                                QString::fromUtf8(name),
                                {},
                                windows[i] });
        }
    }
    xcb_disconnect(connection);
    return out;
}

// One frame of a window as a PNG image; empty when it cannot be grabbed.
QByteArray grab(quint32 window)
{
    const QString source = QStringLiteral("xid=%1").arg(window);
    // With num-buffers=1 the source ends the stream after one frame, which brings the EOS awaited
    // below. The sink emits "handoff" only because signal-handoffs is on.
    const QString description
        = QStringLiteral("ximagesrc num-buffers=1 use-damage=false %1 ! videoconvert ! "
                         "videoscale ! video/x-raw,width=%2,height=%3,pixel-aspect-ratio=1/1 ! "
                         "pngenc ! fakesink name=out signal-handoffs=true")
              .arg(source)
              .arg(GstDesktopCapturer::kThumbnailWidth)
              .arg(GstDesktopCapturer::kThumbnailHeight);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return {};
    }
    // The parser can return a pipeline and set an error as well, so the error is cleared on this
    // path too.
    g_clear_error(&error);
    QByteArray image;
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(
        out, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *buffer, GstPad *, gpointer data) {
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                *static_cast<QByteArray *>(data)
                    = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
        }),
        &image);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Waits at most three seconds, for this one window; on a timeout the message is null and the
    // image stays empty unless the frame had already arrived.
    GstMessage *done = gst_bus_timed_pop_filtered(
        bus, 3 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    // Going to NULL stops the streaming thread, so the handler can no longer write to the local
    // image when it is returned.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return image;
}

} // namespace

QCoro::Task<QList<CaptureSourcePtr>> GstDesktopCapturer::getSources(CaptureSourceType type)
{
    // The result is not looked at: without a display the sources held from before are returned.
    co_await updateSources(type);
    co_return known(type).values();
}

QCoro::Task<bool> GstDesktopCapturer::updateSources(CaptureSourceType type)
{
    // The worker builds pipelines in grab(), so GStreamer has to be initialised before it starts.
    GstMediaEngine::ensureInitialized();
    QFuture<std::optional<QList<Listed>>> listing = QtConcurrent::run([type] {
        std::optional<QList<Listed>> sources = listDisplay(type);
        if (sources) {
            for (Listed &source : *sources)
                source.thumbnail = grab(source.window);
        }
        return sources;
    });
    const std::optional<QList<Listed>> found = co_await listing;
    // No display differs from an empty list: here the held sources stay as they are, while an
    // empty list would remove them all below.
    if (!found)
        co_return false;
    const QList<Listed> &listed = *found;
    QHash<QString, CaptureSourcePtr> &held = known(type);
    QSet<QString> present;
    for (const Listed &source : listed) {
        present.insert(source.id);
        // Indexing inserts a null pointer for an id not seen before, which is how a new source is
        // told from a held one.
        CaptureSourcePtr &entry = held[source.id];
        if (!entry) {
            entry = std::make_shared<DesktopCaptureSource>(source.id, source.name, type);
            entry->setThumbnail(source.thumbnail);
            _added.emit(entry);
            continue;
        }
        entry->setName(source.name);
        // An empty thumbnail means the grab failed; the last good picture is then kept and nothing
        // is emitted.
        if (entry->thumbnail() != source.thumbnail && !source.thumbnail.isEmpty()) {
            entry->setThumbnail(source.thumbnail);
            _thumbnails.emit(entry);
        }
    }
    for (auto it = held.begin(); it != held.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // The copy keeps the source alive past its erasure for the removal signal. With window:5
        // and window:7 held and only window:7 listed, window:5 goes here.
        const CaptureSourcePtr gone = it.value();
        it = held.erase(it);
        _removed.emit(gone);
    }
    co_return true;
}

} // namespace vx
