#pragma once

#include "router/named_routes_observer.h"
#include "router/navigator.h"

#include <QString>

#include <optional>
#include <vector>

namespace vx {

enum class RouteArgument { None, Optional, Required };

// One named screen of a navigator: its page kind, what it takes and what it builds.
struct RouteSpec
{
    QString name;
    PageKind kind;
    RouteArgument argument;
    QString builds; // the screen's connector or page
};

// The static and generated routes of the root navigator, in matching order.
const std::vector<RouteSpec> &rootRoutes();
// The generated routes of the right-panel navigator, in matching order.
const std::vector<RouteSpec> &nestedRoutes();

// Route factories of the two navigators: the first entry of that name, or none.
std::optional<Route> onGenerateRoute(const QString &name, std::any argument);
std::optional<Route> onGenerateNestedRoute(const QString &name, std::any argument);

// The two navigators and the root navigator's named-routes observer, created on first use.
Navigator &navigatorKey();
Navigator &nestedNavigatorKey();
NamedRoutesNavigatorObserver &namedRoutesObserver();

} // namespace vx
