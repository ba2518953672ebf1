#pragma once

#include "router/navigator.h"

#include <QtQml/qqml.h>

namespace vx {

// The navigator as the screens see it: the window's stack and the right panel's pages, which
// they render and give to the screen factory.
struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(vx::Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("The navigators belong to the program")
};

} // namespace vx
