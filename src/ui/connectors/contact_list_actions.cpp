/*
 * Tells which callbacks of a bundle are set, and builds the profiles' bundle on the program's
 * store.
 */
#include "ui/connectors/contact_list_actions.h"

#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/messages/history_actions.h"
#include "redux/store.h"

#include <QPointer>

namespace vx {

QStringList ContactListActions::filledMembers() const
{
    // Each row pairs a name with whether its callback is set; the result follows the order of the
    // rows, so they must stand in the struct's order. deleteContacts is reported as "delete". A
    // bundle from connectBlackListActions gives the single name "toggleBlock".
    const std::pair<const char *, bool> members[] = {
        { "add", bool(add) },
        { "rename", bool(rename) },
        { "changeAvatar", bool(changeAvatar) },
        { "updateGroupContact", bool(updateGroupContact) },
        { "delete", bool(deleteContacts) },
        { "toggleBlock", bool(toggleBlock) },
        { "toggleMute", bool(toggleMute) },
        { "leaveGroups", bool(leaveGroups) },
        { "clearChatHistory", bool(clearChatHistory) },
        { "clearHistory", bool(clearHistory) },
        { "togglePinChats", bool(togglePinChats) },
        { "confirmReadMessage", bool(confirmReadMessage) },
        { "toggleContactMark", bool(toggleContactMark) },
        { "acceptInvites", bool(acceptInvites) },
        { "rejectInvites", bool(rejectInvites) },
        { "blockInvites", bool(blockInvites) },
        { "report", bool(report) },
        { "selectContact", bool(selectContact) },
        { "loadContactAvatar", bool(loadContactAvatar) },
    };
    QStringList filled;
    for (const auto &[name, set] : members)
        if (set)
            filled.append(QLatin1String(name));
    return filled;
}

ContactListActions contactProfileActions(AppStore *store)
{
    // Each callback of the bundle gets its own copy of this dispatcher, which does not own the
    // store: a bundle may outlive it.
    return connectContactProfileActions(ActionDispatch<AppStore>(store));
}

} // namespace vx
