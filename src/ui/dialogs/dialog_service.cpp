/*
 * Runs each modal dialog as a route and turns its closing into the result of a coroutine.
 * showVxDialog() pushes the route, keeps the request in _open under the route's id and waits for
 * finished(). close() stores a result and removes the route, while dismiss() removes it without
 * one. The navigator reports the removal to this observer, and ended() marks the entry and wakes
 * the waiting caller.
 */
#include "ui/dialogs/dialog_service.h"

#include "actions/lock/hot_keys.h"
#include "services/services.h"
#include "utils/exception.h"

#include <QCoro/QCoroSignal>
#include <QQmlEngine>

#include <algorithm>

namespace vx {

QSizeF dialogBoxSize(QSizeF viewSize, double windowHeight, std::optional<double> heightFactor,
                     std::optional<double> width)
{
    // In a window 1000 high the most is 900. A height factor of 0.5 gives 450; without one a view
    // of 300 keeps 300 and a view of 1200 is cut to 900.
    const double maxHeight = kDialogMaxHeightShare * windowHeight;
    const double height
        = heightFactor ? maxHeight * *heightFactor : std::min(viewSize.height(), maxHeight);
    return { width.value_or(kDialogWidth), height };
}

DialogService::DialogService(QObject *parent)
    : QObject(parent)
{
}

DialogService::~DialogService()
{
    if (_navigator)
        _navigator->removeObserver(this);
}

DialogService *DialogService::instance()
{
    static DialogService *service = new DialogService(nullptr);
    return service;
}

DialogService *DialogService::create(QQmlEngine *, QJSEngine *)
{
    DialogService *service = instance();
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

void DialogService::setNavigator(Navigator *navigator)
{
    // Leaves the former navigator first, so setting the same one again does not observe it twice.
    if (_navigator)
        _navigator->removeObserver(this);
    _navigator = navigator;
    if (_navigator)
        _navigator->addObserver(this);
}

std::shared_ptr<HotKeys> DialogService::hotKeys() const
{
    return _hotKeys ? _hotKeys : optionalService<HotKeys>();
}

QCoro::Task<std::optional<QVariant>> DialogService::showVxDialog(DialogRequest request)
{
    if (!_navigator)
        throw StateError(QStringLiteral("No navigator to open a dialog on"));
    if (const std::shared_ptr<HotKeys> keys = hotKeys())
        keys->unregisterHotKeys();
    Route route;
    route.name = request.barrierDismissible ? QStringLiteral("vxDialog")
                                            : QStringLiteral("vxUndissmissibleDialog");
    route.kind = PageKind::Dialog;
    route.page = kDialogPage;
    const quint64 id = _navigator->push(std::move(route));
    _open[id] = Open { std::move(request), std::nullopt, false };
    ++_revision;
    Q_EMIT requestsChanged();
    // The service lives as long as the process: `this` outlives the wait.
    while (!_open[id].ended) {
        // The signal is shared by all open dialogs. With 7 and 8 open, the end of 8 also wakes the
        // caller of 7, which sees a foreign id and waits again.
        const quint64 closed = co_await qCoro(this, &DialogService::finished);
        if (closed == id)
            break;
    }
    // The result is moved out before the erase destroys the entry that holds it.
    std::optional<QVariant> result = std::move(_open[id].result);
    _open.erase(id);
    if (const std::shared_ptr<HotKeys> keys = hotKeys())
        keys->registerHotkeys();
    co_return result;
}

void DialogService::open(const QUrl &source, const QVariantMap &properties, const QVariant &width)
{
    DialogRequest request;
    request.source = source;
    request.properties = properties;
    bool ok = false;
    // An undefined or null width, or one that is not a number, leaves request.width unset, and the
    // default applies.
    const double w = width.toDouble(&ok);
    if (width.isValid() && !width.isNull() && ok)
        request.width = w;
    // The lambda captures nothing: its coroutine can outlive open(), and captures would die with
    // the lambda, whereas parameters are kept in the coroutine's frame. It catches exceptions
    // itself because nobody awaits it.
    const auto run = [](DialogService *service, DialogRequest request) -> QCoro::Task<> {
        try {
            co_await service->showVxDialog(std::move(request));
        } catch (const std::exception &e) {
            qWarning().noquote() << "A dialog could not be opened:" << e.what();
        }
    };
    run(this, std::move(request));
}

QVariantMap DialogService::request(quint64 routeId) const
{
    auto it = _open.find(routeId);
    if (it == _open.end())
        return {};
    const DialogRequest &request = it->second.request;
    QVariantMap map {
        { QStringLiteral("source"), request.source },
        { QStringLiteral("properties"), request.properties },
        { QStringLiteral("barrierDismissible"), request.barrierDismissible },
    };
    if (request.heightFactor)
        map.insert(QStringLiteral("heightFactor"), *request.heightFactor);
    if (request.width)
        map.insert(QStringLiteral("width"), *request.width);
    return map;
}

void DialogService::close(quint64 routeId, const QVariant &result)
{
    auto it = _open.find(routeId);
    if (it == _open.end() || it->second.ended)
        return;
    // Stored before the route is removed, since the removal leads to ended() and the caller then
    // reads the result.
    it->second.result = result;
    if (_navigator)
        _navigator->removeRoute(routeId);
}

void DialogService::dismiss(quint64 routeId)
{
    auto it = _open.find(routeId);
    if (it == _open.end() || !it->second.request.barrierDismissible)
        return;
    if (_navigator)
        _navigator->removeRoute(routeId);
}

QSizeF DialogService::boxSize(const QSizeF &viewSize, double windowHeight,
                              const QVariant &heightFactor, const QVariant &width) const
{
    const auto number = [](const QVariant &value) -> std::optional<double> {
        bool ok = false;
        const double n = value.toDouble(&ok);
        return value.isValid() && !value.isNull() && ok ? std::optional<double>(n) : std::nullopt;
    };
    return dialogBoxSize(viewSize, windowHeight, number(heightFactor), number(width));
}

void DialogService::didReplace(const Route *, const Route *oldRoute)
{
    // A replaced dialog gets no pop or removal of its own here, so its caller is released through
    // the old route.
    if (oldRoute)
        ended(oldRoute->id);
}

void DialogService::ended(quint64 routeId)
{
    auto it = _open.find(routeId);
    // Routes that are not dialogs are reported here too and have no entry. The flag lets a dialog
    // finish only once.
    if (it == _open.end() || it->second.ended)
        return;
    // Set before the signal, because a caller resumed by it may erase the entry; the iterator must
    // not be used after the emit.
    it->second.ended = true;
    Q_EMIT finished(routeId);
}

} // namespace vx
