#pragma once

#include "context/media_devices.h"
#include "rtc/media/media_engine.h"

#include <memory>

namespace vx {

// How the GStreamer media engine opens media. The defaults are the program's: real devices and
// every local address.
struct GstMediaOptions
{
    // Tests: a test tone (audiotestsrc) and a camera stand-in (videotestsrc, a ball whose colours
    // invert every second) instead of devices, received audio played into fakesink. The screen
    // is still captured as it is.
    bool testSources = false;
    // Tests: the only local address ICE gathers on (empty: every interface).
    QString iceAddress;

    // The program's: real devices on every interface, unless VANTRELUX_TEST_MEDIA=1 (test runs
    // on machines without a microphone or camera) asks for the test sources on 127.0.0.1.
    static GstMediaOptions fromEnvironment();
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
