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

// The members the contact and pending-contact profiles call, dispatching on the store: add,
// rename, changeAvatar, delete, toggleBlock, toggleMute, clearChatHistory, clearHistory,
// acceptInvites, rejectInvites, blockInvites, selectContact, loadContactAvatar.
ContactListActions contactProfileActions(AppStore *store);

// Dispatches on the store; nothing once the store is gone. `Store` has the two dispatch
// functions of AppStore (tests record with their own).
template<typename Store> class ActionDispatch
{
public:
    explicit ActionDispatch(Store *store)
        : _store(store)
    {
    }
    template<typename A> void operator()(A action) const
    {
        if (_store)
            _store->dispatch(std::move(action));
    }
    template<typename A> QCoro::Task<> wait(A action) const
    {
        if (!_store)
            return noop();
        return _store->dispatchFuture(std::move(action));
    }

private:
    static QCoro::Task<> noop() { co_return; }
    QPointer<Store> _store;
};

// The members the chats panel needs: add, rename, changeAvatar, updateGroupContact,
// deleteContacts, leaveGroups, clearChatHistory, togglePinChats, confirmReadMessage,
// toggleContactMark, acceptInvites, rejectInvites, blockInvites and selectContact.
template<typename Dispatch> ContactListActions connectContactListActions(Dispatch dispatch)
{
    ContactListActions a;
    a.add = [dispatch](QString serverId,
                       std::function<void(std::optional<ContactState>)> onFoundExistent,
                       std::function<void()> onSuccess) {
        return dispatch.wait(InviteContactAction(
            { .id = serverId, .onFoundExistent = onFoundExistent, .onSuccess = onSuccess }));
    };
    a.rename = [dispatch](QString serverId, QString alias) {
        return dispatch.wait(RenameContactAction({ .serverId = serverId, .alias = alias }));
    };
    a.changeAvatar = [dispatch](QString serverId, std::optional<QString> avatarId,
                                std::optional<QByteArray> avatarData, bool isCustomAvatar) {
        return dispatch.wait(ChangeAvatarAction({ .serverId = serverId,
                                                  .avatarId = avatarId,
                                                  .avatar = avatarData,
                                                  .customAvatar = isCustomAvatar }));
    };
    a.updateGroupContact
        = [dispatch](QString serverId, QString alias, bool isCustomAlias, bool isCustomAvatar,
                     qint64 messagesLifetimeDuration, std::optional<QByteArray> avatarData,
                     std::optional<QString> avatarId) {
              dispatch(UpdateGroupContactAction({ .serverId = serverId,
                                                  .alias = alias,
                                                  .customAlias = isCustomAlias,
                                                  .avatar = avatarData,
                                                  .avatarId = avatarId,
                                                  .customAvatar = isCustomAvatar,
                                                  .messagesLifetime = messagesLifetimeDuration }));
          };
    a.deleteContacts = [dispatch](ContactListActions::Contacts contacts,
                                  std::optional<BoolCompleter> completer) {
        DeleteContactsAction action;
        action.contacts = contacts;
        action.completer = completer;
        dispatch(std::move(action));
    };
    a.leaveGroups = [dispatch](ContactListActions::Contacts groups,
                               std::optional<BoolCompleter> completer, bool saveHistory) {
        dispatch(LeaveGroupsAction(
            { .groups = groups, .saveHistory = saveHistory, .completer = completer }));
    };
    a.clearChatHistory
        = [dispatch](ContactListActions::Contacts chats, std::optional<BoolCompleter> completer) {
              dispatch(ClearChatHistoryAction({ .contacts = chats, .completer = completer }));
          };
    a.togglePinChats = [dispatch](ContactListActions::Contacts contacts) {
        dispatch(TogglePinChatsAction({ .contacts = contacts }));
    };
    a.confirmReadMessage = [dispatch](ContactState contact) {
        dispatch(ConfirmReadMessageAction({ .contact = contact }));
    };
    a.toggleContactMark = [dispatch](ContactState contact) {
        dispatch(ToggleContactMarkAction({ .contact = contact }));
    };
    a.acceptInvites
        = [dispatch](ContactListActions::Contacts contacts, std::function<void()> onComplete) {
              AcceptInvitesAction action;
              action.receivers = contacts;
              action.onComplete = onComplete;
              dispatch(std::move(action));
          };
    a.rejectInvites
        = [dispatch](ContactListActions::Contacts contacts, std::function<void()> onComplete) {
              RejectInvitesAction action;
              action.receivers = contacts;
              action.onComplete = onComplete;
              dispatch(std::move(action));
          };
    a.blockInvites
        = [dispatch](ContactListActions::Contacts contacts, std::function<void()> onComplete) {
              BlockInvitesAction action;
              action.receivers = contacts;
              action.onComplete = onComplete;
              dispatch(std::move(action));
          };
    a.selectContact = [dispatch](ContactState contact, std::optional<MessageState> message) {
        dispatch(SelectContactAction({ .contact = contact, .message = message }));
    };
    return a;
}

// The one member the black list needs: toggleBlock.
template<typename Dispatch> ContactListActions connectBlackListActions(Dispatch dispatch)
{
    ContactListActions a;
    a.toggleBlock = [dispatch](ContactListActions::Contacts contacts,
                               std::function<void()> onComplete) {
        dispatch(ToggleBlockContactsAction({ .contacts = contacts, .onComplete = onComplete }));
    };
    return a;
}

} // namespace vx
