#pragma once

#include "redux/reducer.h"

#include <optional>

namespace vx {

// Reads every stored contact with the last message and unread count of its chat, and the
// drafts, into the store: drafts first, then the list (contacts in alphabetical order, ignoring
// case). A chat without unread messages shows its stored mark (−1 when marked unread).
struct LoadContactListAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Opens a chat: loads its messages when they are not loaded, selects it, confirms what was read,
// asks the service when an offline person was last seen, and shows the conversation in the
// right-hand panel (brought to `message` when given), unless the conversation is shown already.
struct SelectContactAction : Action
{
    ContactState contact;
    std::optional<MessageState> message;
    QCoro::Task<std::optional<AppState>> reduce();

    // Where a message to bring into view stands in the list.
    static constexpr double kMessageAlignment = 0.1;
};

} // namespace vx
