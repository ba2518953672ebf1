#pragma once

#include "router/navigator.h"

#include <QHash>

namespace vx {

// Knows the route currently open under each name (one route per name: a later route of the same
// name replaces the earlier entry).
class NamedRoutesNavigatorObserver : public NavigatorObserver
{
public:
    void didPush(const Route &route, const Route *previous) override;
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *newRoute, const Route *oldRoute) override;

    // The id of the route open under `name`, if any.
    std::optional<quint64> routeOf(const QString &name) const;
    bool contains(const QString &name) const { return _routes.contains(name); }
    const QHash<QString, quint64> &routes() const { return _routes; }

private:
    QHash<QString, quint64> _routes;
};

} // namespace vx
