#include "ui/connectors/contact_list_actions.h"

namespace vx {

QStringList ContactListActions::filledMembers() const
{
    QStringList names;
    const auto note = [&names](bool set, const char *name) {
        if (set)
            names << QLatin1String(name);
    };
    note(bool(add), "add");
    note(bool(rename), "rename");
    note(bool(changeAvatar), "changeAvatar");
    note(bool(updateGroupContact), "updateGroupContact");
    note(bool(deleteContacts), "delete");
    note(bool(toggleBlock), "toggleBlock");
    note(bool(toggleMute), "toggleMute");
    note(bool(leaveGroups), "leaveGroups");
    note(bool(clearChatHistory), "clearChatHistory");
    note(bool(clearHistory), "clearHistory");
    note(bool(togglePinChats), "togglePinChats");
    note(bool(confirmReadMessage), "confirmReadMessage");
    note(bool(toggleContactMark), "toggleContactMark");
    note(bool(acceptInvites), "acceptInvites");
    note(bool(rejectInvites), "rejectInvites");
    note(bool(blockInvites), "blockInvites");
    note(bool(report), "report");
    note(bool(selectContact), "selectContact");
    note(bool(loadContactAvatar), "loadContactAvatar");
    return names;
}

} // namespace vx
