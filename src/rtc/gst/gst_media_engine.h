#pragma once

#include "context/media_devices.h"
#include "rtc/media/media_engine.h"

#include <memory>

namespace vx {

// How the GStreamer media engine opens media. The defaults are the program's: real devices and
// every local address.
struct GstMediaOptions
{
    // Tests: audiotestsrc and videotestsrc instead of devices, played into fakesink.
    bool testSources = false;
    // Tests: the only local address ICE gathers on (empty: every interface).
    QString iceAddress;
};

// The media engine over GStreamer's webrtcbin (libnice ICE, Opus audio, VP8 video, SCTP data
// channels); one pipeline per peer connection.
class GstMediaEngine : public MediaEngine
{
public:
    explicit GstMediaEngine(GstMediaOptions options = {});
    ~GstMediaEngine() override;

    // Initialises GStreamer once per process; false when webrtcbin or a codec is missing.
    static bool ensureInitialized();

    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
    QCoro::Task<StreamPtr> getUserMedia(Json constraints) override;
    QCoro::Task<StreamPtr> getDisplayMedia(Json constraints) override;
    QCoro::Task<PeerConnectionPtr> createPeerConnection(Json configuration,
                                                        Json constraints) override;
    RendererPtr createVideoRenderer() override;
    std::shared_ptr<DesktopCapturer> desktopCapturer() override;

    StreamPtr openUserMedia(const Json &constraints);

private:
    struct Private;
    std::shared_ptr<Private> _d;
};

// The machine's devices as GStreamer's device monitor lists them: audio inputs, audio outputs,
// then cameras. Their ids are what GstMediaEngine opens.
class GstDeviceLister : public MediaDeviceLister
{
public:
    QList<MediaDeviceInfo> devices() const override;
};

} // namespace vx
