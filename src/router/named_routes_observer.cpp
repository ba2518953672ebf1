#include "router/named_routes_observer.h"

namespace vx {

void NamedRoutesNavigatorObserver::didPush(const Route &route, const Route *)
{
    if (!route.name.isEmpty())
        _routes.insert(route.name, route.id);
}

void NamedRoutesNavigatorObserver::didPop(const Route &route, const Route *)
{
    _routes.remove(route.name);
}

void NamedRoutesNavigatorObserver::didRemove(const Route &route, const Route *)
{
    // A route removed from anywhere in the stack is forgotten too, but only when it is the one
    // listed under its name: the call engine removes its screens by route and then checks names.
    auto it = _routes.find(route.name);
    if (it != _routes.end() && it.value() == route.id)
        _routes.erase(it);
}

void NamedRoutesNavigatorObserver::didReplace(const Route *newRoute, const Route *oldRoute)
{
    if (oldRoute)
        _routes.remove(oldRoute->name);
    if (newRoute && !newRoute->name.isEmpty())
        _routes.insert(newRoute->name, newRoute->id);
}

std::optional<quint64> NamedRoutesNavigatorObserver::routeOf(const QString &name) const
{
    auto it = _routes.find(name);
    if (it == _routes.end())
        return std::nullopt;
    return it.value();
}

} // namespace vx
