#pragma once

namespace vx {

// The program's global hot keys (Escape); the window shell implements it.
class HotKeys
{
public:
    virtual ~HotKeys() = default;

    virtual void registerHotkeys() = 0;
    virtual void unregisterHotKeys() = 0;
};

} // namespace vx
