#pragma once

#include "actions/messages/chat_navigator.h"

namespace vx {

// The message actions' navigation done by the contact-list actions: a chat opens through
// SelectContactAction, and the right panel's navigator closes its top screen.
class SelectingChatNavigator : public ChatNavigator
{
public:
    QCoro::Task<> selectContact(ContactState contact) override;
    void closeRightPanelTop() override;
};

} // namespace vx
