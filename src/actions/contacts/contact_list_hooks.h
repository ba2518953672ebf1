#pragma once

#include "redux/state/contact_state.h"

#include <QCoro/QCoroTask>

namespace vx {

// The contact-list actions that the synchronisation and the sharing start: loading the list,
// opening a chat and confirming what was read are built beside these actions in the same
// folder. Bound to them by a small implementation that dispatches them through the store.
class ContactListHooks
{
public:
    virtual ~ContactListHooks() = default;

    // ConfirmReadMessageAction for the selected chat, awaited.
    virtual QCoro::Task<> confirmReadMessages() = 0;
    // SelectContactAction for the contact, not awaited.
    virtual void selectContact(ContactState contact) = 0;
};

} // namespace vx
