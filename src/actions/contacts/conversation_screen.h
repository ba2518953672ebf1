#pragma once

#include "redux/state/message_state.h"

namespace vx {

// What opening a chat asks of the conversation screen while it is built. The screen makes
// itself the current one when it is built and clears that when it goes.
class ConversationScreen
{
public:
    virtual ~ConversationScreen() = default;

    // Loads the page that holds the message, waits 150 ms and scrolls the list so that the
    // message stands at `alignment` (0 the top, 1 the bottom).
    virtual void goToMessage(const MessageState &message, double alignment) = 0;

    // The screen that is built now; none otherwise.
    static ConversationScreen *current();
    static void setCurrent(ConversationScreen *screen);
};

} // namespace vx
