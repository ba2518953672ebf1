/*
 * Holds one pointer to the current conversation screen without owning it; null means none.
 */
#include "actions/contacts/conversation_screen.h"

namespace vx {

namespace {
ConversationScreen *built = nullptr;
} // namespace

ConversationScreen *ConversationScreen::current()
{
    return built;
}

void ConversationScreen::setCurrent(ConversationScreen *screen)
{
    built = screen;
}

} // namespace vx
