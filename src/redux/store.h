#pragma once

#include "redux/state/app_state.h"
#include "redux/state_accessor.h"
#include "context/app_context_holder.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <concepts>
#include <functional>
#include <memory>

namespace vx {

class Logger;

// Logs what an action throws ("Error in Action <class>") and swallows it.
class StateErrorObserver
{
public:
    explicit StateErrorObserver(std::shared_ptr<Logger> logger)
        : _logger(std::move(logger))
    {
    }
    // Always false: the error is not thrown again.
    bool observe(const std::exception_ptr &error, const QStringList &stack,
                 const StateAccessor &action) const;
    Logger &logger() const { return *_logger; }

private:
    std::shared_ptr<Logger> _logger;
};

// The one store of the application state. The state changes only here: a dispatched reducer or
// action gives the next state, which replaces the current one; `stateChanged` is emitted once per
// dispatch that gave a state (unless `notify` is false: then the views see the state at the next
// notifying change). A dispatch that gives nothing changes nothing and notifies nobody. What an
// action throws is logged and swallowed; the state stays.
class AppStore : public QObject
{
    Q_OBJECT
public:
    explicit AppStore(std::shared_ptr<Logger> logger, AppState initial = AppState::initialState());
    ~AppStore() override;

    // The registry's factory: the STATE logger of LoggerFactory, the initial state.
    static QCoro::Task<std::shared_ptr<AppStore>> init();

    const AppState &state() const { return _state; }
    Logger &logger() const { return _observer.logger(); }

    // A synchronous reducer has replaced the state when dispatch returns.
    void dispatch(Reducer &reducer, bool notify = true);
    // A reducer made in place: `store.dispatch(SomeReducer(...))`.
    template<typename R>
    requires(std::derived_from<R, Reducer> && !std::is_lvalue_reference_v<R>) void dispatch(
        R &&reducer, bool notify = true)
    {
        dispatch(static_cast<Reducer &>(reducer), notify);
    }
    void dispatch(std::shared_ptr<Reducer> reducer, bool notify = true);
    // Starts the action; its state replaces the current one when it ends.
    void dispatch(std::shared_ptr<AsyncAction> action, bool notify = true);
    // Completes when the action has ended (its state applied or its failure logged).
    QCoro::Task<> dispatchFuture(std::shared_ptr<AsyncAction> action, bool notify = true);
    QCoro::Task<> dispatchFuture(std::shared_ptr<Reducer> reducer, bool notify = true);

    // Shows the short notice "No connection to server" through the bound toast, if any.
    void showNoConnection() const;
    void setToast(std::function<void(const QString &)> toast) { _toast = std::move(toast); }

    // Adapter for AppContextHolder: answers from the current state.
    const ContextStateSource &contextStateSource() const { return *_contextSource; }

Q_SIGNALS:
    void stateChanged();

private:
    static QCoro::Task<> run(std::shared_ptr<AsyncAction> action, bool notify);
    void apply(std::optional<AppState> next, bool notify);
    void fail(const std::exception_ptr &error, const StateAccessor &action);

    AppState _state;
    StateErrorObserver _observer;
    std::function<void(const QString &)> _toast;
    std::unique_ptr<ContextStateSource> _contextSource;
};

// ContextStateSource over the store's state.
class StoreContextStateSource : public ContextStateSource
{
public:
    explicit StoreContextStateSource(const AppStore &store)
        : _store(store)
    {
    }
    std::optional<double> navPanelWidth() const override;
    std::optional<QString> channelsWebViewUrl() const override;
    std::optional<QVariant> settingValue(const QString &key) const override;

private:
    const AppStore &_store;
};

} // namespace vx
