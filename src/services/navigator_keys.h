#pragma once

#include "router/navigator.h"

namespace vx {

// The two navigators of the main window: the root one and the right panel's. Either is null
// before the view that owns it exists.
class NavigatorKeys
{
public:
    virtual ~NavigatorKeys() = default;

    virtual Navigator *root() = 0;
    virtual Navigator *nested() = 0;
};

} // namespace vx
