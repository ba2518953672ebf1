#pragma once

#include "context/media_helpers.h"

namespace vx {

// The desktop's file dialog for pictures (JPEG, PNG, GIF, WebP, HEIC), over the main window.
class DesktopImageChooser : public ImageChooser
{
public:
    QCoro::Task<QStringList> chooseImages(bool multiple) override;
};

} // namespace vx
