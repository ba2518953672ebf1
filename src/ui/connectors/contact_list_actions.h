/*
 * Holds the callbacks through which contact screens act on the store, and the templates that fill
 * them. A connect function hands its list of members to fillContactListActions, which sets one
 * lambda for each listed member except `report`. Calling such a lambda builds an action from the
 * arguments and gives it to the dispatcher, which passes it to the store or drops it when the
 * store is gone. Members that are not listed stay empty, and calling an empty std::function
 * throws, so a screen calls only what its connector filled or tests the member first.
 */
#pragma once

#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/messages/history_actions.h"
#include "redux/state/contact_state.h"
#include "redux/state/message_state.h"
#include "utils/bool_completer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

namespace vx {

class AppStore;

// The callbacks that every screen handling contacts, chats and invitations is handed. Each
// connector fills the members its screen calls and leaves the others empty; a member means the
// same action wherever it is filled. The awaitable ones complete when the action's work ended.
struct ContactListActions
{
    using Contacts = QList<ContactState>;

    // InviteContactAction.
    std::function<QCoro::Task<>(QString serverId,
                                std::function<void(std::optional<ContactState>)> onFoundExistent,
                                std::function<void()> onSuccess)>
        add;
    // RenameContactAction.
    std::function<QCoro::Task<>(QString serverId, QString alias)> rename;
    // ChangeAvatarAction.
    std::function<QCoro::Task<>(QString serverId, std::optional<QString> avatarId,
                                std::optional<QByteArray> avatarData, bool isCustomAvatar)>
        changeAvatar;
    // UpdateGroupContactAction.
    std::function<void(QString serverId, QString alias, bool isCustomAlias, bool isCustomAvatar,
                       qint64 messagesLifetimeDuration, std::optional<QByteArray> avatarData,
                       std::optional<QString> avatarId)>
        updateGroupContact;
    // DeleteContactsAction ("delete").
    std::function<void(Contacts, std::optional<BoolCompleter>)> deleteContacts;
    // ToggleBlockContactsAction.
    std::function<void(Contacts, std::function<void()> onComplete)> toggleBlock;
    // ToggleMuteContactsAction.
    std::function<void(Contacts, std::function<void()> onComplete)> toggleMute;
    // LeaveGroupsAction.
    std::function<void(Contacts, std::optional<BoolCompleter>, bool saveHistory)> leaveGroups;
    // ClearChatHistoryAction.
    std::function<void(Contacts, std::optional<BoolCompleter>)> clearChatHistory;
    // ClearHistoryAction.
    std::function<void(QString chatId, std::optional<qint64> duration)> clearHistory;
    // TogglePinChatsAction.
    std::function<void(Contacts)> togglePinChats;
    // ConfirmReadMessageAction.
    std::function<void(ContactState)> confirmReadMessage;
    // ToggleContactMarkAction.
    std::function<void(ContactState)> toggleContactMark;
    // AcceptInvitesAction, RejectInvitesAction, BlockInvitesAction.
    std::function<void(Contacts, std::function<void()> onComplete)> acceptInvites;
    // BlockInviteDialogState calls this or blockInvites with a list of one contact and an empty
    // onComplete, after testing that the member is set.
    std::function<void(Contacts, std::function<void()> onComplete)> rejectInvites;
    std::function<void(Contacts, std::function<void()> onComplete)> blockInvites;
    // ReportContactAction for the selected contact.
    std::function<void()> report;
    // SelectContactAction.
    std::function<void(ContactState, std::optional<MessageState>)> selectContact;
    // LoadContactAvatarAction.
    std::function<void(ContactState)> loadContactAvatar;

    // The names of the members that are set, in the order above.
    QStringList filledMembers() const;
};

// The members of ContactListActions, in its order.
enum class ContactListMember {
    // The first three are filled with callbacks that return a task to await; those of the others
    // return nothing.
    add,
    rename,
    changeAvatar,
    updateGroupContact,
    deleteContacts,
    toggleBlock,
    toggleMute,
    leaveGroups,
    clearChatHistory,
    clearHistory,
    togglePinChats,
    confirmReadMessage,
    toggleContactMark,
    acceptInvites,
    rejectInvites,
    blockInvites,
    // Listing this one has no effect: fillContactListActions leaves `report` empty.
    report,
    selectContact,
    loadContactAvatar,
};

// Dispatches on the store; nothing once the store is gone. `Store` has the two dispatch
// functions of AppStore (tests record with their own).
template<typename Store> class ActionDispatch
{
public:
    explicit ActionDispatch(Store *store)
        : _store(store)
    {
    }
    // Const because the lambdas that hold a copy of the dispatcher are not mutable and could not
    // call it otherwise. A dispatcher of another type needs a const call operator and a const
    // `wait` too.
    template<typename A> void operator()(A action) const
    {
        if (_store)
            _store->dispatch(std::move(action));
    }
    // The caller gets a task in either case, so it can await the result without asking whether the
    // store still lives. Without a store that task is already complete, and the caller goes on as
    // if the work had ended.
    template<typename A> QCoro::Task<> wait(A action) const
    {
        if (!_store)
            return noop();
        return _store->dispatchFuture(std::move(action));
    }

private:
    // The co_return is what makes this a coroutine; with nothing to wait for, it ends within the
    // call that starts it.
    static QCoro::Task<> noop() { co_return; }
    // Becomes null by itself when the store is destroyed, which requires Store to be a QObject. It
    // is tested at each call, not once when the bundle is filled.
    QPointer<Store> _store;
};

// The one way a connector fills its bundle: the named members, each dispatching its action
// through `dispatch` (add, rename and changeAvatar wait for theirs), the others empty. `report`
// needs the view model's selected contact, which its connector holds: it is never set here.
template<typename Dispatch>
ContactListActions fillContactListActions(Dispatch dispatch,
                                          std::initializer_list<ContactListMember> members)
{
    using M = ContactListMember;
    using Contacts = ContactListActions::Contacts;
    // Starts with every callback empty; the loop only adds to it.
    ContactListActions a;
    // The order of the list does not matter, and a member named twice is just set again to an
    // equal callback.
    for (const M member : members) {
        // There is no default case, so a compiler that warns of unhandled enumerators points here
        // when ContactListMember grows. filledMembers() has a table of its own that must grow
        // along with it.
        switch (member) {
        case M::add:
            // The task goes back to the caller: AddContactDialogState::invite awaits it before it
            // ends its processing state. That dialog learns through onFoundExistent that the id is
            // known already, and passes an empty onSuccess.
            a.add = [dispatch](QString serverId,
                               std::function<void(std::optional<ContactState>)> onFoundExistent,
                               std::function<void()> onSuccess) {
                // Designated initializers must stand in the order in which the action declares its
                // fields, here and in the cases below, whatever the order of the callback's
                // parameters.
                return dispatch.wait(InviteContactAction({ .id = serverId,
                                                           .onFoundExistent = onFoundExistent,
                                                           .onSuccess = onSuccess }));
            };
            break;
        case M::rename:
            a.rename = [dispatch](QString serverId, QString alias) {
                return dispatch.wait(RenameContactAction({ .serverId = serverId, .alias = alias }));
            };
            break;
        case M::changeAvatar:
            a.changeAvatar = [dispatch](QString serverId, std::optional<QString> avatarId,
                                        std::optional<QByteArray> avatarData, bool isCustomAvatar) {
                // Both avatar values are optional and are handed on as they come, so an unset one
                // reaches the action unset. The bytes go into the field `avatar`.
                return dispatch.wait(ChangeAvatarAction({ .serverId = serverId,
                                                          .avatarId = avatarId,
                                                          .avatar = avatarData,
                                                          .customAvatar = isCustomAvatar }));
            };
            break;
        case M::updateGroupContact:
            a.updateGroupContact = [dispatch](QString serverId, QString alias, bool isCustomAlias,
                                              bool isCustomAvatar, qint64 messagesLifetimeDuration,
                                              std::optional<QByteArray> avatarData,
                                              std::optional<QString> avatarId) {
                // The fields stand in another order than the parameters: the lifetime comes last
                // here, but before the avatar values in the signature. The two adjacent flags,
                // alias first and avatar second, have the same type, so a caller that swaps them
                // still compiles.
                dispatch(
                    UpdateGroupContactAction({ .serverId = serverId,
                                               .alias = alias,
                                               .customAlias = isCustomAlias,
                                               .avatar = avatarData,
                                               .avatarId = avatarId,
                                               .customAvatar = isCustomAvatar,
                                               .messagesLifetime = messagesLifetimeDuration }));
            };
            break;
        case M::deleteContacts:
            a.deleteContacts
                = [dispatch](Contacts contacts, std::optional<BoolCompleter> completer) {
                      // Filled field by field, which leaves the fields not named here as the
                      // action's own definition sets them. The three invitation actions below are
                      // built the same way.
                      DeleteContactsAction action;
                      action.contacts = contacts;
                      action.completer = completer;
                      dispatch(std::move(action));
                  };
            break;
        case M::toggleBlock:
            a.toggleBlock = [dispatch](Contacts contacts, std::function<void()> onComplete) {
                // onComplete is handed on untested, so an empty function arrives at the action as
                // an empty function.
                dispatch(
                    ToggleBlockContactsAction({ .contacts = contacts, .onComplete = onComplete }));
            };
            break;
        case M::toggleMute:
            a.toggleMute = [dispatch](Contacts contacts, std::function<void()> onComplete) {
                dispatch(
                    ToggleMuteContactsAction({ .contacts = contacts, .onComplete = onComplete }));
            };
            break;
        case M::leaveGroups:
            a.leaveGroups = [dispatch](Contacts groups, std::optional<BoolCompleter> completer,
                                       bool saveHistory) {
                // The completer is the second parameter but the last field; saveHistory goes the
                // other way.
                dispatch(LeaveGroupsAction(
                    { .groups = groups, .saveHistory = saveHistory, .completer = completer }));
            };
            break;
        case M::clearChatHistory:
            a.clearChatHistory = [dispatch](Contacts chats,
                                            std::optional<BoolCompleter> completer) {
                // Takes whole contacts, so one call can cover several chats, and carries a
                // completer for the outcome. clearHistory below names a single chat by its id and
                // has no way to report back.
                dispatch(ClearChatHistoryAction({ .contacts = chats, .completer = completer }));
            };
            break;
        case M::clearHistory:
            a.clearHistory = [dispatch](QString chatId, std::optional<qint64> duration) {
                // An unset duration is passed on as unset; no default is put in its place here.
                dispatch(ClearHistoryAction({ .chatId = chatId, .duration = duration }));
            };
            break;
        case M::togglePinChats:
            a.togglePinChats = [dispatch](Contacts contacts) {
                dispatch(TogglePinChatsAction({ .contacts = contacts }));
            };
            break;
        case M::confirmReadMessage:
            a.confirmReadMessage = [dispatch](ContactState contact) {
                // Takes one contact rather than a list, like toggleContactMark, and returns as
                // soon as the action is dispatched.
                dispatch(ConfirmReadMessageAction({ .contact = contact }));
            };
            break;
        case M::toggleContactMark:
            a.toggleContactMark = [dispatch](ContactState contact) {
                dispatch(ToggleContactMarkAction({ .contact = contact }));
            };
            break;
        case M::acceptInvites:
            a.acceptInvites = [dispatch](Contacts contacts, std::function<void()> onComplete) {
                AcceptInvitesAction action;
                // The invited contacts go into the field `receivers`, as they do for rejecting and
                // blocking.
                action.receivers = contacts;
                action.onComplete = onComplete;
                dispatch(std::move(action));
            };
            break;
        case M::rejectInvites:
            a.rejectInvites = [dispatch](Contacts contacts, std::function<void()> onComplete) {
                RejectInvitesAction action;
                action.receivers = contacts;
                action.onComplete = onComplete;
                dispatch(std::move(action));
            };
            break;
        case M::blockInvites:
            a.blockInvites = [dispatch](Contacts contacts, std::function<void()> onComplete) {
                BlockInvitesAction action;
                action.receivers = contacts;
                // The callback returns without waiting; whoever needs to know the end must pass
                // onComplete.
                action.onComplete = onComplete;
                dispatch(std::move(action));
            };
            break;
        case M::selectContact:
            a.selectContact
                = [dispatch](ContactState contact, std::optional<MessageState> message) {
                      // The message is optional: with none the action carries the contact alone.
                      dispatch(SelectContactAction({ .contact = contact, .message = message }));
                  };
            break;
        case M::loadContactAvatar:
            a.loadContactAvatar = [dispatch](ContactState contact) {
                dispatch(LoadContactAvatarAction({ .contact = contact }));
            };
            break;
        // Kept as a case of its own so that the switch names each enumerator. A connector that
        // offers `report` has to assign it on the returned bundle.
        case M::report:
            break;
        }
    }
    return a;
}

// The members the chats panel needs: add, rename, changeAvatar, updateGroupContact,
// deleteContacts, leaveGroups, clearChatHistory, togglePinChats, confirmReadMessage,
// toggleContactMark, acceptInvites, rejectInvites, blockInvites and selectContact.
template<typename Dispatch> ContactListActions connectContactListActions(Dispatch dispatch)
{
    using M = ContactListMember;
    // Of the 19 members these 14 are set. toggleBlock, toggleMute, clearHistory, loadContactAvatar
    // and report stay empty, so code shared with the profiles must not call them unasked on this
    // bundle.
    return fillContactListActions(dispatch,
                                  { M::add, M::rename, M::changeAvatar, M::updateGroupContact,
                                    M::deleteContacts, M::leaveGroups, M::clearChatHistory,
                                    M::togglePinChats, M::confirmReadMessage, M::toggleContactMark,
                                    M::acceptInvites, M::rejectInvites, M::blockInvites,
                                    M::selectContact });
}

// The one member the black list needs: toggleBlock.
template<typename Dispatch> ContactListActions connectBlackListActions(Dispatch dispatch)
{
    // With this bundle filledMembers() returns one name; each other callback is empty.
    return fillContactListActions(dispatch, { ContactListMember::toggleBlock });
}

// The members the contact and pending-contact profiles call: add, rename, changeAvatar, delete,
// toggleBlock, toggleMute, clearChatHistory, clearHistory, acceptInvites, rejectInvites,
// blockInvites, selectContact, loadContactAvatar.
template<typename Dispatch> ContactListActions connectContactProfileActions(Dispatch dispatch)
{
    using M = ContactListMember;
    // Sets 13 members. Those for groups (updateGroupContact, leaveGroups), for pinning, for marks
    // and for read confirmation stay empty, as does report.
    return fillContactListActions(dispatch,
                                  { M::add, M::rename, M::changeAvatar, M::deleteContacts,
                                    M::toggleBlock, M::toggleMute, M::clearChatHistory,
                                    M::clearHistory, M::acceptInvites, M::rejectInvites,
                                    M::blockInvites, M::selectContact, M::loadContactAvatar });
}

// The profiles' members on the program's store.
ContactListActions contactProfileActions(AppStore *store);

} // namespace vx
