#pragma once

#include "app_context/app_context_holder.h"
#include "redux/reducer.h"
#include "redux/state/app_state.h"
#include "redux/state_accessor.h"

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

    // A reducer has replaced the state (or changed nothing) when dispatch returns:
    // `store.dispatch(SomeReducer({.x = ...}))`.
    template<ReducerType R> void dispatch(R reducer, bool notify = true)
    {
        attach(reducer, typeid(R));
        std::optional<AppState> next;
        try {
            next = nextState(reducer);
        } catch (...) {
            fail(std::current_exception(), reducer);
            return;
        }
        apply(std::move(next), notify);
    }
    // Starts the action: `store.dispatch(SomeAction({.x = ...}))`. Its state replaces the current
    // one when it ends; the store keeps it alive until then.
    template<ActionType A> void dispatch(A action, bool notify = true)
    {
        run(std::make_shared<A>(std::move(action)), notify);
    }
    // Completes when the action has ended (its state applied or its failure logged).
    template<ActionType A> QCoro::Task<> dispatchFuture(A action, bool notify = true)
    {
        return run(std::make_shared<A>(std::move(action)), notify);
    }
    // An action held elsewhere, dispatched again (a sending that goes once more).
    template<ActionType A> void dispatch(std::shared_ptr<A> action, bool notify = true)
    {
        run(std::move(action), notify);
    }
    template<ActionType A>
    QCoro::Task<> dispatchFuture(std::shared_ptr<A> action, bool notify = true)
    {
        return run(std::move(action), notify);
    }

    // Shows the short notice "No connection to server" through the bound toast, if any.
    void showNoConnection() const;
    // Shows a short notice through the bound toast, if any.
    void showToast(const QString &text) const;
    void setToast(std::function<void(const QString &)> toast) { _toast = std::move(toast); }

    // Adapter for AppContextHolder: answers from the current state.
    const ContextStateSource &contextStateSource() const { return *_contextSource; }

Q_SIGNALS:
    void stateChanged();

private:
    void attach(StateAccessor &accessor, const std::type_info &type)
    {
        accessor._store = this;
        accessor._dispatched = true;
        accessor._type = &type;
    }

    // The state a reducer gives: its own, or the current one with the slice it gives.
    template<ReducerType R> std::optional<AppState> nextState(const R &reducer) const
    {
        if constexpr (requires { R::sliceMember; }) {
            auto slice = reducer.reduce();
            if (!slice)
                return std::nullopt;
            AppState next = _state;
            next.*R::sliceMember = std::move(*slice);
            return next;
        } else {
            return reducer.reduce();
        }
    }

    // Runs detached when nobody awaits it; the task holds the action until it ends.
    template<ActionType A> QCoro::Task<> run(std::shared_ptr<A> action, bool notify)
    {
        // The dynamic class names the action in the logs.
        attach(*action, typeid(*action));
        // A detached action may resume after its owner dropped the store: it then ends at its
        // first use of the store, and nothing of it is applied.
        const QPointer<AppStore> store = this;
        std::optional<AppState> next;
        try {
            next = co_await action->reduce();
        } catch (...) {
            if (store)
                store->fail(std::current_exception(), *action);
            co_return;
        }
        if (store)
            store->apply(std::move(next), notify);
    }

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
