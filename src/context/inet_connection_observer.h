#pragma once

#include "context/connectivity_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <concepts>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace vx {

class Logger;

// An operation without arguments run on a connectivity change: a plain function, or a coroutine
// that is awaited before the next handler starts. An empty one is absent.
class ConnectivityHandler
{
public:
    ConnectivityHandler() = default;
    ConnectivityHandler(std::nullptr_t) { }
    template<typename F>
    requires(std::invocable<F &> && !std::is_same_v<std::decay_t<F>, ConnectivityHandler>)
        ConnectivityHandler(F f)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<F &>, QCoro::Task<>>)
            _async = std::move(f);
        else
            _sync = std::move(f);
    }

    explicit operator bool() const { return _sync || _async; }
    QCoro::Task<> operator()() const;

private:
    std::function<void()> _sync;
    std::function<QCoro::Task<>()> _async;
};

// Follows the machine's connectivity and runs the handlers registered for each kind, one change
// after another: the handlers of a change finish before those of the next start. Wi-Fi,
// Ethernet, mobile and none have handlers; Bluetooth, VPN and other run nothing. A change with no
// handler of its kind does nothing and is not replayed later.
class InetConnectionObserver : public QObject
{
    Q_OBJECT
public:
    // The key under which `subscribe` keeps its handlers.
    static inline const QString kHandlerKey = QStringLiteral("initAction");

    // The handlers besides the one for none; each absent one leaves its kind as it is.
    struct Handlers
    {
        ConnectivityHandler onEthernet;
        ConnectivityHandler onMobile;
        ConnectivityHandler onWifi;
    };

    InetConnectionObserver(std::unique_ptr<ConnectivitySource> source,
                           std::shared_ptr<Logger> logger);
    ~InetConnectionObserver() override;

    // The registry's factory: QNetworkInformation and the COMMON logger of LoggerFactory.
    static QCoro::Task<std::shared_ptr<InetConnectionObserver>> init();

    // Keeps each given handler under kHandlerKey, in place of the one kept there before.
    void subscribe(ConnectivityHandler onNone, Handlers others = {});

    // Queues the current handlers of that kind (also called for every change of the source).
    void updateConnectionStatus(ConnectivityKind kind);

    // The last kind the source reported; none before its first report.
    std::optional<ConnectivityKind> lastKind() const { return _lastKind; }

private:
    using HandlerMap = std::map<QString, ConnectivityHandler>;
    struct Queue;

    HandlerMap *handlersOf(ConnectivityKind kind);
    void execHandlers(ConnectivityKind kind, const HandlerMap &handlers);
    static QCoro::Task<> drain(std::shared_ptr<Queue> queue);

    std::unique_ptr<ConnectivitySource> _source;
    std::shared_ptr<Logger> _logger;
    std::optional<ConnectivityKind> _lastKind;
    HandlerMap _wifiHandlers;
    HandlerMap _mobileHandlers;
    HandlerMap _noneHandlers;
    HandlerMap _ethernetHandlers;
    // Shared with the running drain, which may outlive the observer.
    std::shared_ptr<Queue> _queue;
};

} // namespace vx
