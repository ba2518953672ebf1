#pragma once

#include "rtc/media/desktop_capturer.h"

#include <QHash>

namespace vx {

// The screens and windows of the X display (DISPLAY): screens as the display's screens, windows
// as the window manager lists them (_NET_CLIENT_LIST), thumbnails grabbed through ximagesrc as
// PNG images of 320 × 180. Their ids ("screen:N", "window:XID") are what the media engine's
// display media captures. Listing and grabbing run on a worker thread.
class GstDesktopCapturer : public DesktopCapturer
{
public:
    QCoro::Task<QList<CaptureSourcePtr>> getSources(CaptureSourceType type) override;
    QCoro::Task<bool> updateSources(CaptureSourceType type) override;

    static constexpr int kThumbnailWidth = 320;
    static constexpr int kThumbnailHeight = 180;

private:
    QHash<QString, CaptureSourcePtr> &known(CaptureSourceType type)
    {
        return type == CaptureSourceType::screen ? _screens : _windows;
    }

    QHash<QString, CaptureSourcePtr> _screens;
    QHash<QString, CaptureSourcePtr> _windows;
};

} // namespace vx
