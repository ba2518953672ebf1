#pragma once

#include "context/media_helpers.h"

namespace vx {

// The desktop's file chooser for pictures.
class DesktopImageChooser : public ImageChooser
{
public:
    QCoro::Task<QStringList> chooseImages(bool multiple) override;
};

} // namespace vx
