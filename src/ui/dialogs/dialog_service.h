#pragma once

#include "router/navigator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vx {

class HotKeys;

inline constexpr double kDialogWidth = 460;
inline constexpr double kDialogMaxHeightShare = 0.9;

// The box a dialog is shown in: `width` or 460 wide; at most 0.9 of the window high, and with a
// height factor that share of the most, else the view's own height up to it.
QSizeF dialogBoxSize(QSizeF viewSize, double windowHeight,
                     std::optional<double> heightFactor = std::nullopt,
                     std::optional<double> width = std::nullopt);

// What a dialog route carries: the view and how it is framed.
struct DialogRequest
{
    QUrl source;
    QVariantMap properties;
    bool barrierDismissible = true;
    std::optional<double> heightFactor;
    std::optional<double> width;
};

// Opens the program's modal dialogs as routes of the root navigator, named "vxDialog" (a tap
// beside it closes it) or "vxUndissmissibleDialog". While one is open the hot keys are off, so
// that Escape reaches the dialog; they are on again before the caller goes on.
class DialogService : public QObject, public NavigatorObserver
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON
    // Changes whenever a dialog opens: its route is drawn before its request is kept.
    Q_PROPERTY(int revision READ revision NOTIFY requestsChanged)
public:
    static inline const QString kDialogPage = QStringLiteral("VxDialog");

    // No default constructor: QML would make a second instance of its own with one.
    explicit DialogService(QObject *parent);
    ~DialogService() override;

    // The process-wide service; QML sees it as `Dialogs`.
    static DialogService *instance();
    static DialogService *create(QQmlEngine *, QJSEngine *);

    void setNavigator(Navigator *navigator);
    // The root navigator the dialogs open on.
    Navigator *navigator() const { return _navigator; }
    // None: the hot keys bound in the service registry, if any.
    void setHotKeys(std::shared_ptr<HotKeys> hotKeys) { _hotKeys = std::move(hotKeys); }

    // The value the dialog was closed with; none when it was dismissed.
    QCoro::Task<std::optional<QVariant>> showVxDialog(DialogRequest request);

    // Opens a dialog from QML without waiting for it: the view closes itself and hands its
    // choice to the callbacks it was given. `width` undefined: 460.
    Q_INVOKABLE void open(const QUrl &source, const QVariantMap &properties,
                          const QVariant &width = QVariant());

    // For the dialog frame.
    Q_INVOKABLE QVariantMap request(quint64 routeId) const;
    // Closes the dialog with a result.
    Q_INVOKABLE void close(quint64 routeId, const QVariant &result);
    // A tap beside the dialog: closes it without a value when it may be dismissed so.
    Q_INVOKABLE void dismiss(quint64 routeId);
    Q_INVOKABLE QSizeF boxSize(const QSizeF &viewSize, double windowHeight,
                               const QVariant &heightFactor, const QVariant &width) const;
    int openCount() const { return int(_open.size()); }
    int revision() const { return _revision; }

    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *) override { ended(route.id); }
    void didRemove(const Route &route, const Route *) override { ended(route.id); }
    void didReplace(const Route *, const Route *oldRoute) override;

Q_SIGNALS:
    void finished(quint64 routeId);
    void requestsChanged();

private:
    struct Open
    {
        DialogRequest request;
        std::optional<QVariant> result;
        bool ended = false;
    };
    void ended(quint64 routeId);
    std::shared_ptr<HotKeys> hotKeys() const;

    QPointer<Navigator> _navigator;
    std::shared_ptr<HotKeys> _hotKeys;
    std::map<quint64, Open> _open;
    int _revision = 0;
};

} // namespace vx
