#pragma once

namespace vx {

// Whether the user can see what the app shows: the main window is active and the app is not
// locked. The window shell implements it.
class AppActivity
{
public:
    virtual ~AppActivity() = default;

    virtual bool isWindowActive() const = 0;
    virtual bool isLocked() const = 0;
};

} // namespace vx
