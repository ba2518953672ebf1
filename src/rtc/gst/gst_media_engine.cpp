/*
 * Provides calls with their media on GStreamer: local streams, peer connections, renderers, the
 * screen chooser's sources and the device list. Devices are found by a short-lived monitor and
 * held by kind and id, so that an id from the constraints can be turned back into a device.
 * openUserMedia also records the output device it is given, and a peer connection created later
 * plays through it, so the order of the two calls matters. With test sources on, the engine
 * neither lists nor opens microphones, cameras or speakers.
 */
#include "rtc/gst/gst_media_engine.h"

#include "rtc/gst/gst_desktop_capturer.h"
#include "rtc/gst/gst_peer_connection.h"
#include "rtc/gst/gst_tracks.h"

#include <QHash>

namespace vx {

namespace {

// Null properties and a missing key both give an empty string, so callers need only one check.
QString propertyText(const GstStructure *properties, const char *key)
{
    const gchar *value = properties ? gst_structure_get_string(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// A stable id for a device: the node or path its API names it by, else its name.
QString deviceId(GstDevice *device)
{
    GstStructure *properties = gst_device_get_properties(device);
    QString id;
    // The first key with a value wins. Reordering the keys would change the id of a device that
    // has several of them, and an id kept from before would no longer match.
    for (const char *key : { "node.name", "device.path", "api.v4l2.path", "object.path",
                             "alsa.device-name", "udev-probed-path" }) {
        id = propertyText(properties, key);
        if (!id.isEmpty())
            break;
    }
    if (properties)
        gst_structure_free(properties);
    // Display names need not be unique, so two devices that fall back to the same name share an
    // id; refresh() then holds the first one.
    if (id.isEmpty()) {
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    return id;
}

// The pointer carries a reference of its own: whoever takes the list must release or store each
// one.
struct ListedDevice
{
    MediaDeviceInfo info;
    GstDevice *device;
};

// Every device of the monitor; the caller owns the device references.
QList<ListedDevice> listDevices()
{
    GstMediaEngine::ensureInitialized();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    const std::pair<const char *, MediaDeviceKind> classes[] = {
        { "Audio/Source", MediaDeviceKind::audioinput },
        { "Audio/Sink", MediaDeviceKind::audiooutput },
        { "Video/Source", MediaDeviceKind::videoinput },
    };
    // Several filters widen the listing: a device that matches one of them is included.
    for (const auto &[cls, kind] : classes)
        gst_device_monitor_add_filter(monitor, cls, nullptr);
    QList<ListedDevice> out;
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return out;
    }
    GList *devices = gst_device_monitor_get_devices(monitor);
    // Going through the classes on the outside groups the result by kind: audio inputs, then audio
    // outputs, then cameras. A device that has two of the classes appears once under each, with a
    // reference for each entry.
    for (const auto &[cls, kind] : classes) {
        for (GList *it = devices; it; it = it->next) {
            GstDevice *device = GST_DEVICE(it->data);
            if (!gst_device_has_classes(device, cls))
                continue;
            gchar *name = gst_device_get_display_name(device);
            GstStructure *properties = gst_device_get_properties(device);
            // Stays false where the device does not state whether it is the default.
            gboolean isDefault = FALSE;
            if (properties)
                gst_structure_get_boolean(properties, "is-default", &isDefault);
            if (properties)
                gst_structure_free(properties);
            // Takes a reference beyond the list's own, which is released with the list below.
            out.append(ListedDevice { MediaDeviceInfo { deviceId(device), kind,
                                                        QString::fromUtf8(name), bool(isDefault) },
                                      GST_DEVICE(gst_object_ref(device)) });
            g_free(name);
        }
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return out;
}

} // namespace

struct GstMediaEngine::Private
{
    GstMediaOptions options;
    std::shared_ptr<DesktopCapturer> capturer;
    // The devices of the last listing by id, so that a chosen id opens that device.
    QHash<QString, GstDevice *> devices;
    // The id from the last audio constraints given as an object; empty means that no particular
    // output was chosen.
    QString audioOutput;

    ~Private() { clear(); }
    void clear()
    {
        for (GstDevice *device : std::as_const(devices))
            gst_object_unref(device);
        devices.clear();
    }
    void refresh()
    {
        clear();
        for (const ListedDevice &listed : listDevices()) {
            // The kind is part of the key because an input and an output may share an id: kind 1
            // with the id "card" is held as "1card".
            const QString key = QString::number(int(listed.info.kind)) + listed.info.deviceId;
            // The first device listed under a key is kept, and the reference of a later duplicate
            // is dropped at once.
            if (devices.contains(key))
                gst_object_unref(listed.device);
            else
                devices.insert(key, listed.device);
        }
    }
    // Gives a new reference that the caller must release, or null for an empty or unknown id.
    GstDevice *device(MediaDeviceKind kind, const QString &id)
    {
        if (id.isEmpty())
            return nullptr;
        // Lists only when nothing is held yet. A device plugged in after that is found once
        // enumerateDevices has refreshed the listing.
        if (devices.isEmpty())
            refresh();
        GstDevice *device = devices.value(QString::number(int(kind)) + id);
        return device ? GST_DEVICE(gst_object_ref(device)) : nullptr;
    }
};

bool GstMediaEngine::ensureInitialized()
{
    // The static runs its check once, even with several threads calling, and keeps the answer for
    // the life of the process. A missing element gives false, though GStreamer itself is
    // initialised by then.
    static bool ready = [] {
        gst_init(nullptr, nullptr);
        for (const char *name :
             { "webrtcbin", "nicesrc", "opusenc", "opusdec", "vp8enc", "vp8dec", "rtpopuspay",
               "rtpvp8pay", "sctpenc", "level", "rtpdtmfsrc", "rtpdtmfmux" }) {
            GstElementFactory *factory = gst_element_factory_find(name);
            if (!factory)
                return false;
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

GstMediaOptions GstMediaOptions::fromEnvironment()
{
    GstMediaOptions options;
    // Only the exact value 1 switches to test media, which also sets the ICE address to the
    // loopback address.
    if (qEnvironmentVariable("VANTRELUX_TEST_MEDIA") == QLatin1String("1")) {
        options.testSources = true;
        options.iceAddress = QStringLiteral("127.0.0.1");
    }
    return options;
}

GstMediaEngine::GstMediaEngine(GstMediaOptions options)
    : _d(std::make_shared<Private>())
{
    ensureInitialized();
    _d->options = std::move(options);
}

GstMediaEngine::~GstMediaEngine() = default;

QCoro::Task<QList<MediaDeviceInfo>> GstMediaEngine::enumerateDevices()
{
    QList<MediaDeviceInfo> out;
    if (_d->options.testSources)
        co_return out;
    // The refresh stores devices for opening by id but not their descriptions, so the returned
    // list is built from a second listing, whose references are released one by one.
    _d->refresh();
    for (const ListedDevice &listed : listDevices()) {
        out.append(listed.info);
        gst_object_unref(listed.device);
    }
    co_return out;
}

StreamPtr GstMediaEngine::openUserMedia(const Json &constraints)
{
    auto stream = std::make_shared<gst::Stream>(gst::newId());
    const bool test = _d->options.testSources;
    if (constraints.contains("audio")) {
        const Json &audio = constraints["audio"];
        QString input;
        // Audio constraints that are not an object, such as true, choose no input and leave the
        // recorded output as it was.
        if (audio.is_object()) {
            // Here deviceId names the output, not the microphone, which comes from sourceId among
            // the optional entries. Without a deviceId the recorded output is reset to empty.
            _d->audioOutput = QString::fromStdString(audio.value("deviceId", std::string()));
            // Each entry overwrites the one before, so the last one decides the microphone.
            for (const Json &option : audio.value("optional", Json::array()))
                input = QString::fromStdString(option.value("sourceId", std::string()));
        }
        gst::SourceSpec spec;
        spec.kind = QStringLiteral("audio");
        spec.test = test;
        spec.device = test ? nullptr : _d->device(MediaDeviceKind::audioinput, input);
        stream->addTrack(std::make_shared<gst::LocalTrack>(spec));
    }
    // Video needs an object: with true alone the stream gets no video track.
    if (constraints.contains("video") && constraints["video"].is_object()) {
        const Json &video = constraints["video"];
        gst::SourceSpec spec;
        spec.kind = QStringLiteral("video");
        spec.test = test;
        // Missing values fall back one by one: a width of 1280 given alone opens 1280 by 480 at 25
        // frames.
        spec.width = video.value("width", 640);
        spec.height = video.value("height", 480);
        spec.frameRate = video.value("frameRate", 25);
        const QString camera = QString::fromStdString(video.value("deviceId", std::string()));
        spec.device = test ? nullptr : _d->device(MediaDeviceKind::videoinput, camera);
        stream->addTrack(std::make_shared<gst::LocalTrack>(spec));
    }
    return stream;
}

QCoro::Task<StreamPtr> GstMediaEngine::getUserMedia(Json constraints)
{
    co_return openUserMedia(constraints);
}

QCoro::Task<StreamPtr> GstMediaEngine::getDisplayMedia(Json constraints)
{
    auto stream = std::make_shared<gst::Stream>(gst::newId());
    const Json &video = constraints.value("video", Json::object());
    // The source is read from deviceId.exact, for example "screen:0", in the form of the ids that
    // the desktop capturer lists.
    const QString source = QString::fromStdString(
        video.value("deviceId", Json::object()).value("exact", std::string()));
    // No source chosen: a stream without tracks, which starts nothing.
    if (source.isEmpty())
        co_return stream;
    gst::SourceSpec spec;
    spec.kind = QStringLiteral("video");
    spec.screenSource = source;
    // Size and frame rate are fixed for screen sharing; those in the constraints are not read.
    spec.width = 1280;
    spec.height = 720;
    spec.frameRate = 15;
    stream->addTrack(std::make_shared<gst::LocalTrack>(spec));
    co_return stream;
}

QCoro::Task<PeerConnectionPtr> GstMediaEngine::createPeerConnection(Json configuration,
                                                                    Json constraints)
{
    Q_UNUSED(constraints);
    gst::PeerConnectionOptions options;
    options.testSinks = _d->options.testSources;
    options.iceAddress = _d->options.iceAddress;
    // With test sinks no output is looked up, so the option keeps its default.
    if (!options.testSinks)
        options.audioOutput = _d->device(MediaDeviceKind::audiooutput, _d->audioOutput);
    co_return gst::PeerConnectionImpl::create(configuration, options);
}

RendererPtr GstMediaEngine::createVideoRenderer()
{
    return std::make_shared<gst::Renderer>();
}

std::shared_ptr<DesktopCapturer> GstMediaEngine::desktopCapturer()
{
    // Created on first use and then kept, so every caller shares one set of held sources and the
    // capturer can tell added sources from known ones.
    if (!_d->capturer)
        _d->capturer = std::make_shared<GstDesktopCapturer>();
    return _d->capturer;
}

QList<MediaDeviceInfo> GstDeviceLister::devices() const
{
    QList<MediaDeviceInfo> out;
    // Makes a fresh listing on each call and keeps no device, so the engine's held devices are not
    // affected.
    for (const ListedDevice &listed : listDevices()) {
        out.append(listed.info);
        gst_object_unref(listed.device);
    }
    return out;
}

} // namespace vx
