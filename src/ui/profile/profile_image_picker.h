#pragma once

#include "ui/connectors/profile_frame.h"

namespace vx {

// The profiles' pictures: the platform's file chooser (ImageChooser of the service registry),
// then the avatar or photo editor as a dialog; the edited bytes go to the caller and the editor
// closes.
class EditorImagePicker : public ProfileImagePicker
{
public:
    void pickAvatar(std::function<void(QByteArray)> onPicked) override;
    void pickBackground(double ratio, std::function<void(QByteArray)> onPicked) override;
};

} // namespace vx
