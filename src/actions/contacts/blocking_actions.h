#pragma once

#include "redux/reducer.h"

#include <QList>

#include <functional>

namespace vx {

// Blocks the persons and unblocks the blocked users among the contacts, on the service and then
// locally. Each contact takes the value asked for (BLOCKED or PERSON), never the flip of what is
// stored, so a double click or a change from another device cannot invert it. `onComplete` runs
// once, after both calls.
struct ToggleBlockContactsAction : Action
{
    QList<ContactState> contacts;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Mutes the chats that are not muted and unmutes the muted ones, on the service and then
// locally, with the same rule: the value asked for is set.
struct ToggleMuteContactsAction : Action
{
    QList<ContactState> contacts;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Brings the local contacts and the store's blocked list in line with the service's blocked
// list; with `loadAvatars`, missing pictures of the blocked users are downloaded.
struct UpdateBlockedContactListAction : Action
{
    bool loadAvatars = false;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sets the option "isMuted" of every contact as the service's muted list says.
struct UpdateMutedContactsAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
