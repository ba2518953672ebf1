/*
 * Backs the telephone screen and its call history. Call requests are packed with their callbacks
 * into actions and dispatched, so results come back through those callbacks and not through return
 * values. The two connectors meet in one callback: openHistory() sends it along with the route,
 * and callNumber() later runs it with the chosen row.
 */
#include "ui/connectors/sip_connectors.h"

#include "actions/calls/telephony_actions.h"

namespace vx {

SipMainScreenConnector::SipMainScreenConnector(AppStore *store, Navigator *navigator,
                                               quint64 routeId, QObject *parent)
    : Connector(store, parent)
    , _navigator(navigator)
    , _routeId(routeId)
{
    connectToStore();
}

// Without a navigator the callback is dropped and never runs.
void SipMainScreenConnector::openHistory(std::function<void(QString, QString)> onCall)
{
    if (_navigator)
        _navigator->pushNamed(QStringLiteral("/callHistory"),
                              CallHistoryCallback(std::move(onCall)));
}

void SipMainScreenConnector::close()
{
    // Route id 0, the constructor's default, means there is no route to remove.
    if (_navigator && _routeId)
        _navigator->removeRoute(_routeId);
}

CallHistoryConnector::CallHistoryConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                                           CallHistoryCallback onCall, QObject *parent)
    : Connector(store, parent)
    , _navigator(navigator)
    , _routeId(routeId)
    , _onCall(std::move(onCall))
{
    connectToStore();
}

void CallHistoryConnector::callNumber(const QString &number, const QString &name)
{
    // The route goes first, and this connector with it: the call works on copies.
    const CallHistoryCallback onCall = _onCall;
    close();
    // With an empty callback, choosing a row merely closes the history.
    if (onCall)
        onCall(number, name);
}

void CallHistoryConnector::close()
{
    if (_navigator && _routeId)
        _navigator->removeRoute(_routeId);
}

SipMainScreenViewModel SipMainScreenConnector::factory(const AppState &state) const
{
    return { state.user, state.common.remoteConfig->iceServers };
}

void SipMainScreenConnector::retrieveSipAccountData(
    std::function<void(std::optional<QString>, double)> onSuccess, std::function<void()> onFailure)
{
    // Without a store the method returns quietly and neither callback runs, so a caller must not
    // count on an answer.
    if (!store())
        return;
    RetrieveSipAccountDataAction action;
    action.onSuccess = std::move(onSuccess);
    action.onFailure = std::move(onFailure);
    store()->dispatch(std::move(action));
}

// The struct's callbacks are moved one by one into the action, so a new outcome needs a field in
// both places and a line here.
void SipMainScreenConnector::startSipCall(QString countryCode, StartCallbacks callbacks)
{
    if (!store())
        return;
    StartSipCallAction action;
    action.countryCode = std::move(countryCode);
    action.onSuccess = std::move(callbacks.onSuccess);
    action.onLowBalance = std::move(callbacks.onLowBalance);
    action.onCallInProgress = std::move(callbacks.onCallInProgress);
    store()->dispatch(std::move(action));
}

// There is only a success callback; this method gives the caller no way to hear of a failure.
void SipMainScreenConnector::endSipCall(SipCallDO call, std::function<void(double)> onSuccess)
{
    if (!store())
        return;
    EndSipCallAction action;
    action.call = std::move(call);
    action.onSuccess = std::move(onSuccess);
    store()->dispatch(std::move(action));
}

} // namespace vx
