#pragma once

#include "model/dto/sip_call_do.h"
#include "model/wire/config.h"
#include "redux/state/user_state.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// What the telephone screen is built from.
struct SipMainScreenViewModel
{
    UserState user;
    std::optional<IceServers> iceServers;

    // The screen is built again only for a change of the own account.
    bool operator==(const SipMainScreenViewModel &other) const { return user == other.user; }
};

// The telephone screen's account, calls and charges: each callback dispatches its action.
class SipMainScreenConnector : public VX_CONNECTOR(SipMainScreenViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString serverId READ serverId NOTIFY viewModelChanged)
public:
    struct StartCallbacks
    {
        std::function<void(qint64 minutes)> onSuccess;
        std::function<void()> onLowBalance;
        std::function<void()> onCallInProgress;
    };

    // `navigator` holds the screen's route `routeId`.
    SipMainScreenConnector(AppStore *store, Navigator *navigator = nullptr, quint64 routeId = 0,
                           QObject *parent = nullptr);

    QString serverId() const { return viewModel().user.serverId; }
    const std::optional<IceServers> &iceServers() const { return viewModel().iceServers; }

    // The overridable three callbacks of the view model (a test's screen records them).
    virtual void retrieveSipAccountData(
        std::function<void(std::optional<QString> password, double balance)> onSuccess,
        std::function<void()> onFailure);
    virtual void startSipCall(QString countryCode, StartCallbacks callbacks);
    virtual void endSipCall(SipCallDO call, std::function<void(double balance)> onSuccess);
    // Pushes "/callHistory" with the callback that calls a row's number.
    virtual void openHistory(std::function<void(QString number, QString name)> onCall);
    // Takes the screen's route off.
    Q_INVOKABLE void close();

protected:
    SipMainScreenViewModel factory(const AppState &state) const override;

private:
    QPointer<Navigator> _navigator;
    quint64 _routeId = 0;
};

// The argument of "/callHistory": calls a number of the history (its name when it has one).
using CallHistoryCallback = std::function<void(QString number, QString name)>;

struct CallHistoryViewModel
{
    bool operator==(const CallHistoryViewModel &) const = default;
};

// The call history's route: closes it and hands a chosen row to the dial screen.
class CallHistoryConnector : public VX_CONNECTOR(CallHistoryViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    CallHistoryConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                         CallHistoryCallback onCall, QObject *parent = nullptr);

    // Closes the history, then calls the number.
    Q_INVOKABLE void callNumber(const QString &number, const QString &name);
    Q_INVOKABLE void close();

protected:
    CallHistoryViewModel factory(const AppState &) const override { return {}; }

private:
    QPointer<Navigator> _navigator;
    quint64 _routeId = 0;
    CallHistoryCallback _onCall;
};

} // namespace vx
