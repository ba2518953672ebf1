/*
 * Keeps a stack of routes as a list model, with the bottom route in row 0, and announces each
 * change in a fixed order: first to the model's views, then to the observers, then by changed().
 * The named operations get their route from the factory through make() before they touch the
 * stack, so an unknown name throws and leaves the stack as it was. The compound operations are
 * built from push(), pop() and removeRoute(), so views and observers see each step of them.
 */
#include "router/navigator.h"

#include "utils/exception.h"

#include <algorithm>

namespace vx {

namespace {

// The route of that id in the stack, or its end.
template<typename Routes> auto routeById(Routes &routes, quint64 id)
{
    return std::find_if(routes.begin(), routes.end(), [id](const Route &r) { return r.id == id; });
}

} // namespace

Navigator::Navigator(QObject *parent)
    : QAbstractListModel(parent)
{
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    // The pointer is not owned: an observer must be removed before it is destroyed.
    _observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

Route Navigator::make(const QString &name, std::any argument) const
{
    std::optional<Route> route;
    if (_factory)
        route = _factory(name, std::move(argument));
    // A missing factory and a factory that knows no such name end alike.
    if (!route)
        throw ArgumentError(QStringLiteral("Could not find a generator for route \"") + name
                            + QStringLiteral("\""));
    return std::move(*route);
}

quint64 Navigator::pushNamed(const QString &name, std::any argument)
{
    return push(make(name, std::move(argument)));
}

void Navigator::insertTop(Route route)
{
    // The depth before the insertion is the row of the new route: with two routes present it goes
    // to row 2.
    const int row = depth();
    beginInsertRows({}, row, row);
    _routes.push_back(std::move(route));
    endInsertRows();
    // After the insertion: only then does the route below read as no longer on top.
    if (row > 0) {
        const auto below = index(row - 1);
        Q_EMIT dataChanged(below, below, { IsTopRole });
    }
}

quint64 Navigator::push(Route route)
{
    // Overwrites whatever id the route came with; replaceNamed draws from the same counter, so
    // routes do not share an id.
    route.id = _nextId++;
    const quint64 id = route.id;
    insertTop(std::move(route));
    // Taken after the insertion, which may move the vector's elements.
    const Route *previous = _routes.size() > 1 ? &_routes[_routes.size() - 2] : nullptr;
    // Iterates over a copy, so an observer may add or remove observers from its callback.
    for (auto *observer : std::vector(_observers))
        observer->didPush(_routes.back(), previous);
    Q_EMIT changed();
    return id;
}

bool Navigator::pop()
{
    // The bottom route stays, so there is a row below the popped one to become the new top.
    if (_routes.size() < 2)
        return false;
    const int row = depth() - 1;
    beginRemoveRows({}, row, row);
    // Moved out first, so the observers can still be given the route after it has left the stack.
    Route popped = std::move(_routes.back());
    _routes.pop_back();
    endRemoveRows();
    const auto newTop = index(row - 1);
    Q_EMIT dataChanged(newTop, newTop, { IsTopRole });
    for (auto *observer : std::vector(_observers))
        observer->didPop(popped, top());
    Q_EMIT changed();
    return true;
}

void Navigator::popUntil(const QString &name)
{
    // Without a route of that name this stops at the bottom route, where pop() returns false; an
    // empty stack ends it at once.
    while (top() && top()->name != name && pop()) { }
}

const Route *Navigator::find(quint64 id) const
{
    auto it = routeById(_routes, id);
    return it == _routes.end() ? nullptr : &*it;
}

bool Navigator::removeRoute(quint64 id)
{
    auto it = routeById(_routes, id);
    if (it == _routes.end())
        return false;
    const int row = static_cast<int>(it - _routes.begin());
    const bool wasTop = row == depth() - 1;
    beginRemoveRows({}, row, row);
    Route removed = std::move(*it);
    _routes.erase(it);
    endRemoveRows();
    if (wasTop && !_routes.empty()) {
        const auto newTop = index(depth() - 1);
        Q_EMIT dataChanged(newTop, newTop, { IsTopRole });
    }
    // Row - 1 is unaffected by the erasure: removing row 1 of three gives row 0 as the route
    // below, and removing row 0 gives none. Unlike pop(), this may empty the stack.
    const Route *previous = row > 0 ? &_routes[row - 1] : nullptr;
    for (auto *observer : std::vector(_observers))
        observer->didRemove(removed, previous);
    Q_EMIT changed();
    return true;
}

quint64 Navigator::replaceNamed(quint64 id, const QString &name, std::any argument)
{
    auto it = routeById(_routes, id);
    if (it == _routes.end())
        throw ArgumentError(QStringLiteral("No such route to replace"));
    Route route = make(name, std::move(argument));
    // The replacement gets a new id, so the old id finds nothing from here on.
    route.id = _nextId++;
    const int row = static_cast<int>(it - _routes.begin());
    Route old = std::move(*it);
    *it = std::move(route);
    const auto changedIndex = index(row);
    // IsTopRole is left out, as the position in the stack does not change.
    Q_EMIT dataChanged(changedIndex, changedIndex, { NameRole, KindRole, PageRole, RouteIdRole });
    for (auto *observer : std::vector(_observers))
        observer->didReplace(&_routes[row], &old);
    Q_EMIT changed();
    return _routes[row].id;
}

quint64 Navigator::pushNamedAndRemoveAll(const QString &name, std::any argument)
{
    Route route = make(name, std::move(argument));
    const quint64 id = push(std::move(route));
    // The new route is already on top, so the stack is never empty while the old ones go, from the
    // bottom up.
    while (_routes.size() > 1)
        removeRoute(_routes.front().id);
    return id;
}

quint64 Navigator::pushNamedAndRemoveUntil(const QString &name, std::any argument,
                                           const QString &until)
{
    Route route = make(name, std::move(argument));
    const quint64 id = push(std::move(route));
    while (_routes.size() > 1) {
        // With a, b, c in the stack and a as the name to stop at, pushing d removes c, then b, and
        // leaves a, d.
        const Route &below = _routes[_routes.size() - 2];
        if (below.name == until)
            break;
        removeRoute(below.id);
    }
    return id;
}

bool Navigator::isCurrent(const QString &name) const
{
    return top() && top()->name == name;
}

int Navigator::firstShownRow() const
{
    // Row 0 is not tested, being the answer when no higher row fits. The kinds Standard, Standard,
    // Popup, Dialog give row 1; a FullscreenDialog is no popup by isPopup() and ends the search.
    for (int row = depth() - 1; row > 0; --row) {
        if (!_routes[size_t(row)].isPopup())
            return row;
    }
    return 0;
}

bool Navigator::isDialogOpen() const
{
    if (!top())
        return false;
    const QString &name = top()->name;
    // A FullscreenDialog counts only when it has one of these names.
    return name == QLatin1String("vxDialog") || name == QLatin1String("vxGeneralDialog")
        || name == QLatin1String("vxUndissmissibleDialog") || top()->kind == PageKind::Dialog;
}

QString Navigator::currentRoute() const
{
    if (!top())
        return {};
    if (top()->isPopup())
        return QStringLiteral("popup");
    return top()->name;
}

int Navigator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : depth();
}

QVariant Navigator::data(const QModelIndex &index, int role) const
{
    // Turns away indexes outside the list, so the row below is a valid position in _routes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Route &route = _routes[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole:
        return route.name;
    case KindRole:
        return static_cast<int>(route.kind);
    case PageRole:
        return route.page;
    case RouteIdRole:
        return route.id;
    case IsTopRole:
        return index.row() == depth() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> Navigator::roleNames() const
{
    return { { NameRole, "name" },
             { KindRole, "kind" },
             { PageRole, "page" },
             { RouteIdRole, "routeId" },
             { IsTopRole, "isTop" } };
}

} // namespace vx
