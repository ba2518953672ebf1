// The program's side of the group profile: the store's bundles and the window's dialogs.
#include "services/services.h"
#include "ui/connectors/group_profile_connectors.h"

#include <QPointer>

namespace vx {

// Starts from the contact profile's bundle and replaces or adds what a group needs.
// `openMessagesSearch`, `window.openContactProfile` and `window.close` stay empty here on purpose:
// the connector's constructor fills them, because they need the nested navigator and the route id.
GroupProfileConnector::Dependencies
GroupProfileConnector::programDependencies(AppStore *store, Navigator *root,
                                           const ContactState &group)
{
    const ContactProfileConnector::Dependencies contact
        = ContactProfileConnector::programDependencies(store, root);
    Dependencies d;
    using M = ContactListMember;
    d.actions = contact.actions;
    // Has to follow the copy of `contact.actions`, which would otherwise overwrite it.
    d.actions.updateGroupContact
        = fillContactListActions(ActionDispatch<AppStore>(store), { M::updateGroupContact })
              .updateGroupContact;
    // Binds the editor's operations to this group as it is now; later changes to the contact do
    // not reach the captured copy.
    d.editor = fillGroupEditorActions(ActionDispatch<AppStore>(store), group);
    d.callbacks = contact.callbacks;
    d.dialogs = contact.dialogs;
    d.restore = contact.restore;
    d.images = contact.images;
    d.databaseDirectory = contact.databaseDirectory;
    d.windowRatio = contact.windowRatio;
    // Guarded, since the selector may be asked for after the store is gone.
    const QPointer<AppStore> s = store;
    d.window.selectMembers = [s](SelectMembersParams params) {
        if (!s)
            return;
        ContactSelectorConnector::Params selector;
        selector.kind = ContactSelectorConnector::Kind::Members;
        selector.members = std::move(params);
        openContactSelector(s, std::move(selector));
    };
    d.window.showLeaveGroup = showLeaveGroupDialog;
    const QPointer<Navigator> r = root;
    d.window.backToSplitView = [r] {
        if (r)
            r->popUntil(QStringLiteral("/splitView"));
    };
    return d;
}

} // namespace vx
