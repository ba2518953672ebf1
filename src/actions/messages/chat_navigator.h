#pragma once

#include "redux/state/contact_state.h"

#include <QCoro/QCoroTask>

namespace vx {

// What the message actions need of the screens' navigation: opening a chat (selecting it, with
// everything the selection does) and closing the screen on top of the right-hand panel. Bound
// by the program; without one, the actions leave the screens as they are.
class ChatNavigator
{
public:
    virtual ~ChatNavigator() = default;
    // Selects the chat and opens its conversation.
    virtual QCoro::Task<> selectContact(ContactState contact) = 0;
    // Closes the top screen of the right-hand panel when it can be closed.
    virtual void closeRightPanelTop() = 0;
};

} // namespace vx
