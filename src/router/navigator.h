#pragma once

#include <QAbstractListModel>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// How a page comes and goes.
enum class PageKind {
    Standard, // the default page transition
    NoAnimation, // no transition in either direction
    RightTransition, // slides in from the right in 150 ms
    FullscreenDialog, // default transition, shown as a full-screen dialog
    Dialog, // a modal dialog over the page below
    Popup, // menus and other popups
};

// One entry of a navigator's stack.
struct Route
{
    quint64 id = 0; // unique per navigator, given on push
    QString name; // may be empty: unnamed routes
    PageKind kind = PageKind::Standard;
    std::any argument; // the push argument, typed by the route table
    QString page; // what the view shows for it (a QML component name)

    bool isDialog() const { return kind == PageKind::Dialog || kind == PageKind::FullscreenDialog; }
    bool isPopup() const { return kind == PageKind::Dialog || kind == PageKind::Popup; }
};

// Observes one navigator; `previous` is the route below (or nullptr).
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route &route, const Route *previous) = 0;
    virtual void didPop(const Route &route, const Route *previous) = 0;
    virtual void didRemove(const Route &route, const Route *previous) = 0;
    virtual void didReplace(const Route *newRoute, const Route *oldRoute) = 0;
};

// A stack of routes rendered by the view. Unlike a view stack it can remove a route anywhere.
// As a list model its rows are the routes from the bottom up.
class Navigator : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY changed)
    // The lowest row the view shows: the topmost route that is no dialog or popup (those are
    // drawn over the routes below them).
    Q_PROPERTY(int firstShownRow READ firstShownRow NOTIFY changed)
public:
    enum Roles { NameRole = Qt::UserRole + 1, KindRole, PageRole, RouteIdRole, IsTopRole };
    Q_ENUM(Roles)

    // Makes a route of a name and argument; none when the name has no route.
    using RouteFactory
        = std::function<std::optional<Route>(const QString &name, std::any argument)>;

    explicit Navigator(QObject *parent = nullptr);

    void setRouteFactory(RouteFactory factory) { _factory = std::move(factory); }
    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // Pushes the route the factory makes for `name`; throws ArgumentError when there is none.
    quint64 pushNamed(const QString &name, std::any argument = {});
    quint64 push(Route route);
    // Pops the top route (never the last one); false when there is nothing to pop.
    bool pop();
    // Pops routes until the top route is named `name`.
    void popUntil(const QString &name);
    // Removes a route anywhere in the stack; false when it is not there.
    bool removeRoute(quint64 id);
    // Replaces the route `id` with the route the factory makes for `name`.
    quint64 replaceNamed(quint64 id, const QString &name, std::any argument = {});
    // Removes every route and pushes `name`.
    quint64 pushNamedAndRemoveAll(const QString &name, std::any argument = {});
    // Pushes `name`, then removes the routes below it down to the topmost one named `until`,
    // which stays; without such a route every route below goes.
    quint64 pushNamedAndRemoveUntil(const QString &name, std::any argument, const QString &until);

    const std::vector<Route> &routes() const { return _routes; }
    const Route *top() const { return _routes.empty() ? nullptr : &_routes.back(); }
    const Route *find(quint64 id) const;
    int depth() const { return static_cast<int>(_routes.size()); }
    int firstShownRow() const;

    // Top-route queries.
    Q_INVOKABLE bool isCurrent(const QString &name) const;
    bool isDialogOpen() const;
    // The top route's name; "popup" when the top route is a popup (dialogs, menus).
    QString currentRoute() const;

    // For the view.
    Q_INVOKABLE void popFromView() { pop(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void changed();

private:
    Route make(const QString &name, std::any argument) const;
    void insertTop(Route route);

    RouteFactory _factory;
    std::vector<Route> _routes;
    std::vector<NavigatorObserver *> _observers;
    quint64 _nextId = 1;
};

} // namespace vx
