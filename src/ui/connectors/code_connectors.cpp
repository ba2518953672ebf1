#include "ui/connectors/code_connectors.h"

#include "db/access_codes.h"
#include "l10n/s.h"

namespace vx {

CodeCheckConnector::CodeCheckConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                                       bool canCancel, std::function<void()> onSuccess, QString key,
                                       QObject *parent)
    : Connector(store, parent)
    , _navigator(navigator)
    , _routeId(routeId)
    , _canCancel(canCancel)
    , _onSuccess(std::move(onSuccess))
    , _key(std::move(key))
{
}

CodeScreenViewModel CodeCheckConnector::factory(const AppState &state) const
{
    return {
        .stored = state.settings.getValue<QString>(_key),
        .unlockWithBiometrics
        = state.settings.getValue<bool>(QStringLiteral("unlockWithBiometrics")).value_or(false)
    };
}

QCoro::Task<bool> CodeCheckConnector::check(QString code) const
{
    // The stored value of the view model's state, not the current one.
    const std::optional<QString> stored = viewModel().stored;
    if (!stored || stored->isEmpty())
        co_return false;
    const bool matches = co_await access_codes::verify(std::move(code), *stored);
    co_return matches;
}

void CodeCheckConnector::unlock()
{
    // Once only: the route goes first, then the work that waited behind it.
    if (_unlocked)
        return;
    _unlocked = true;
    removeRouteLater(_navigator, _routeId, std::exchange(_onSuccess, nullptr));
}

void CodeCheckConnector::cancel()
{
    if (!_canCancel || _unlocked || !_navigator)
        return;
    _unlocked = true;
    _onSuccess = nullptr;
    removeRouteLater(_navigator, _routeId);
}

void CodeCheckConnector::showError() const
{
    if (store())
        store()->showToast(errorMessage());
}

CheckAccessConnector::CheckAccessConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                                           CheckAccessConnectorParams params, QObject *parent)
    : CodeCheckConnector(store, navigator, routeId, params.canLeave, std::move(params.onSuccess),
                         access_codes::kAccessCode, parent)
{
    connectToStore();
}

QString CheckAccessConnector::title() const
{
    return S::enterAccessCode();
}

QString CheckAccessConnector::errorMessage() const
{
    return S::wrongAccessCode();
}

CheckParentControlConnector::CheckParentControlConnector(AppStore *store, Navigator *navigator,
                                                         quint64 routeId,
                                                         CheckAccessConnectorParams params,
                                                         QObject *parent)
    // The route below decides: the check opened as the only route cannot be left.
    : CodeCheckConnector(store, navigator, routeId, navigator && navigator->depth() > 1,
                         std::move(params.onSuccess), access_codes::kParentControlCode, parent)
{
    connectToStore();
}

QString CheckParentControlConnector::title() const
{
    return S::enterParentControlCode();
}

QString CheckParentControlConnector::errorMessage() const
{
    return S::wrongParentControlCode();
}

CodeChangeConnector::CodeChangeConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                                         Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _navigator(navigator)
{
}

void CodeChangeConnector::finish()
{
    if (store())
        store()->showToast(successMessage());
    popLater(_navigator);
}

void CodeChangeConnector::cancel()
{
    popLater(_navigator);
}

void CodeChangeConnector::showError() const
{
    if (store())
        store()->showToast(errorMessage());
}

namespace {

std::optional<QString> codeOrNone(const QString &code)
{
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

} // namespace

ChangeAccessConnector::ChangeAccessConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                                             Navigator *navigator, QObject *parent)
    : CodeChangeConnector(store, std::move(actions), navigator, parent)
{
    connectToStore();
}

QString ChangeAccessConnector::title() const
{
    return S::setAccessCode();
}
QString ChangeAccessConnector::setUpTitle() const
{
    return S::setUpAccessCode();
}
QString ChangeAccessConnector::repeatTitle() const
{
    return S::repeatAccessCode();
}
QString ChangeAccessConnector::successMessage() const
{
    return S::accessCodeUpdated();
}
QString ChangeAccessConnector::errorMessage() const
{
    return S::wrongAccessCode();
}
void ChangeAccessConnector::setCode(const QString &code)
{
    if (actions())
        actions()->setAccessCode(codeOrNone(code));
}

ChangeParentControlConnector::ChangeParentControlConnector(AppStore *store,
                                                           std::shared_ptr<StartActions> actions,
                                                           Navigator *navigator, QObject *parent)
    : CodeChangeConnector(store, std::move(actions), navigator, parent)
{
    connectToStore();
}

QString ChangeParentControlConnector::title() const
{
    return S::setParentControlCode();
}
QString ChangeParentControlConnector::setUpTitle() const
{
    return S::setUpParentControlCode();
}
QString ChangeParentControlConnector::repeatTitle() const
{
    return S::repeatParentControlCode();
}
QString ChangeParentControlConnector::successMessage() const
{
    return S::parentControlCodeUpdated();
}
QString ChangeParentControlConnector::errorMessage() const
{
    return S::wrongParentControlCode();
}
void ChangeParentControlConnector::setCode(const QString &code)
{
    if (actions())
        actions()->setParentControlCode(codeOrNone(code));
}

} // namespace vx
