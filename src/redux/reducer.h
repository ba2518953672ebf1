#pragma once

#include "redux/state_accessor.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace vx {

// How a reducer or an action is declared: a plain struct whose members are its arguments, derived
// from the base of what it changes, so that every call site names what it passes and two
// arguments of one type cannot change places unnoticed:
//
//     // An absent text keeps an existing draft's text.
//     struct UpdateDraftReducer : StateReducer
//     {
//         QString chatId;
//         std::optional<QString> text;
//         std::optional<AppState> reduce() const;
//     };
//
//     store.dispatch(UpdateDraftReducer({.chatId = id, .text = text}));
//
// A reducer of one slice derives from that slice's base (ContactListReducer, ...) and gives the
// slice's next value instead: `std::optional<ContactListState> reduce() const`. None means that
// nothing changes. An asynchronous action derives from Action and gives
// `QCoro::Task<std::optional<AppState>> reduce()`, dispatching reducers on its way; the store
// keeps it alive until it ends. A family of actions that shares its steps (the sendings) is a
// class hierarchy instead, whose members take one struct of named arguments.
//
// In a coroutine, never write a braced list (an aggregate, `{...}`) or a lambda inside a
// co_await expression: g++ 12 destroys such a temporary twice. Name it first:
//
//     LoadContactMessagesAction load { .serverId = id };
//     co_await store().dispatchFuture(std::move(load));
//
// (CTest's CoroutineTemporaries.Sources finds the places that break this rule.)

// A reducer that may change any part of the state.
struct StateReducer : StateAccessor
{
};

// A reducer of the slice `Member` of the state; slice() is its current value.
template<auto Member> struct SliceReducer : StateAccessor
{
    static constexpr auto sliceMember = Member;
    const auto &slice() const { return state().*Member; }
};

using UserReducer = SliceReducer<&AppState::user>;
using ContactListReducer = SliceReducer<&AppState::contactList>;
using ChannelsReducer = SliceReducer<&AppState::channelList>;
using SettingsReducer = SliceReducer<&AppState::settings>;
using HighlightReducer = SliceReducer<&AppState::highlight>;
using CommonReducer = SliceReducer<&AppState::common>;

// An asynchronous action.
struct Action : StateAccessor
{
};

template<typename A>
concept ActionType = std::derived_from<A, Action> && requires(A action)
{
    {
        action.reduce()
        } -> std::same_as<QCoro::Task<std::optional<AppState>>>;
};

template<typename R>
concept ReducerType
    = std::derived_from<R, StateAccessor> && !std::derived_from<R,
                                                                Action> && requires(const R reducer)
{
    reducer.reduce();
};

} // namespace vx
