/*
 * Describes the access code and the parental-control code as data and runs the screens that check
 * or change either one. A check compares the entry with the hash in the view model; the screen
 * then ends through unlock() or cancel(), which share one flag so that only the first of them
 * takes effect. A change goes to StartActions through the member pointer kept in the LockCode, and
 * finish() or cancel() closes that screen. The navigator is held weakly.
 */
#include "ui/connectors/code_connectors.h"

#include "db/access_codes.h"
#include "l10n/s.h"

#include <functional>

namespace vx {

LockCode accessLockCode()
{
    // The texts are looked up at this call and then stored, so a screen keeps the language it was
    // opened in.
    return { .settingKey = access_codes::kAccessCode,
             .offersBiometrics = true,
             .set = &StartActions::setAccessCode,
             .texts = { .enterTitle = S::enterAccessCode(),
                        .setTitle = S::setAccessCode(),
                        .setUpTitle = S::setUpAccessCode(),
                        .repeatTitle = S::repeatAccessCode(),
                        .successMessage = S::accessCodeUpdated(),
                        .errorMessage = S::wrongAccessCode() } };
}

// Differs from the access code in more than its texts: with offersBiometrics false,
// allowBiometrics() stays false whatever the user's setting says.
LockCode parentControlLockCode()
{
    return { .settingKey = access_codes::kParentControlCode,
             .offersBiometrics = false,
             .set = &StartActions::setParentControlCode,
             .texts = { .enterTitle = S::enterParentControlCode(),
                        .setTitle = S::setParentControlCode(),
                        .setUpTitle = S::setUpParentControlCode(),
                        .repeatTitle = S::repeatParentControlCode(),
                        .successMessage = S::parentControlCodeUpdated(),
                        .errorMessage = S::wrongParentControlCode() } };
}

CodeCheckConnector::CodeCheckConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                                       LockCode code, bool canCancel,
                                       std::function<void()> onSuccess, QObject *parent)
    : Connector(store, parent)
    , _navigator(navigator)
    , _routeId(routeId)
    , _code(std::move(code))
    , _canCancel(canCancel)
    , _onSuccess(std::move(onSuccess))
{
    // Comes last, once _code is in place, because factory() reads its settingKey.
    connectToStore();
}

// A biometrics setting that was never stored counts as off.
CodeScreenViewModel CodeCheckConnector::factory(const AppState &state) const
{
    return {
        .stored = state.settings.getValue<QString>(_code.settingKey),
        .unlockWithBiometrics
        = state.settings.getValue<bool>(QStringLiteral("unlockWithBiometrics")).value_or(false)
    };
}

QCoro::Task<bool> CodeCheckConnector::check(QString code) const
{
    // The stored value of the view model's state, not the current one.
    const std::optional<QString> stored = viewModel().stored;
    // With no stored code each entry is refused, an empty one included, so a missing setting does
    // not open the lock.
    if (!stored || stored->isEmpty())
        co_return false;
    // Both strings live in the coroutine's own frame, and nothing after the wait reads the
    // connector.
    const bool matches = co_await access_codes::verify(std::move(code), *stored);
    co_return matches;
}

void CodeCheckConnector::unlock()
{
    // Once only: the route goes first, then the work that waited behind it.
    if (_unlocked)
        return;
    _unlocked = true;
    // The exchange leaves _onSuccess empty, so the waiting work is handed over exactly once.
    removeRouteLater(_navigator, _routeId, std::exchange(_onSuccess, nullptr));
}

void CodeCheckConnector::cancel()
{
    if (!_canCancel || _unlocked || !_navigator)
        return;
    // The shared flag turns a late unlock() into a no-op, for instance when a check finishes after
    // the user went back.
    _unlocked = true;
    _onSuccess = nullptr;
    removeRouteLater(_navigator, _routeId);
}

void CodeCheckConnector::showError() const
{
    if (store())
        store()->showToast(errorMessage());
}

// Here the caller decides through canLeave whether cancel() works.
std::unique_ptr<CodeCheckConnector> accessCodeCheck(AppStore *store, Navigator *navigator,
                                                    quint64 routeId,
                                                    CheckAccessConnectorParams params)
{
    return std::make_unique<CodeCheckConnector>(store, navigator, routeId, accessLockCode(),
                                                params.canLeave, std::move(params.onSuccess));
}

std::unique_ptr<CodeCheckConnector> parentControlCodeCheck(AppStore *store, Navigator *navigator,
                                                           quint64 routeId,
                                                           CheckAccessConnectorParams params)
{
    // The route below decides: the check opened as the only route cannot be left.
    return std::make_unique<CodeCheckConnector>(store, navigator, routeId, parentControlLockCode(),
                                                navigator && navigator->depth() > 1,
                                                std::move(params.onSuccess));
}

CodeChangeConnector::CodeChangeConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                                         Navigator *navigator, LockCode code, QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _navigator(navigator)
    , _code(std::move(code))
{
    connectToStore();
}

void CodeChangeConnector::setCode(const QString &code)
{
    // The member pointer picks the setter of this code, so one class serves both. An empty string
    // becomes nullopt.
    if (_actions && _code.set)
        std::invoke(_code.set, *_actions,
                    code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

void CodeChangeConnector::finish()
{
    if (store())
        store()->showToast(successMessage());
    // The screen closes even when the store is gone and no notice could be shown.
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

} // namespace vx
