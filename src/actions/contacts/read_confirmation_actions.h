#pragma once

#include "redux/reducer.h"

#include <optional>

namespace vx {

// Tells the service which incoming messages of one chat the user has read, marks them READ, and
// clears the chat's unread count and mark (also when there is nothing to confirm, so a chat
// marked unread reads as read), then refreshes the badges and closes the chat's toasts.
//
// With `contact` it confirms that chat: the user asked for it. Without, it confirms the chat
// selected when it starts, and only while the main window is active and the app is not locked;
// otherwise nothing changes and the next focus of the window confirms them.
struct ConfirmReadMessageAction : Action
{
    std::optional<ContactState> contact;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
