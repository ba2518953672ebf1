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
#include <memory>
#include <optional>

namespace vx {

// The callbacks of the screens that handle contacts, chats and invitations; each dispatches one
// action. A connector fills the members its screen calls and leaves the others empty; a screen
// calls only what its connector filled.
struct ContactListActions
{
    using Contacts = QList<ContactState>;
    using Done = std::function<void()>;

    struct AvatarChange
    {
        QString serverId;
        std::optional<QString> avatarId;
        std::optional<QByteArray> avatarData;
        bool isCustomAvatar = true;
    };
    struct GroupUpdate
    {
        QString serverId;
        QString alias;
        bool isCustomAlias = true;
        bool isCustomAvatar = true;
        qint64 messagesLifetimeDuration = 0;
        std::optional<QByteArray> avatarData;
        std::optional<QString> avatarId;
    };

    // Waited for: InviteContactAction.
    std::function<QCoro::Task<>(QString serverId,
                                std::function<void(std::optional<ContactState>)> onFoundExistent,
                                Done onSuccess)>
        add;
    // Waited for: RenameContactAction.
    std::function<QCoro::Task<>(QString serverId, QString alias)> rename;
    // Waited for: ChangeAvatarAction.
    std::function<QCoro::Task<>(AvatarChange change)> changeAvatar;
    std::function<void(GroupUpdate update)> updateGroupContact;
    std::function<void(Contacts contacts, std::optional<BoolCompleter> completer)> deleteContacts;
    std::function<void(Contacts contacts, Done onComplete)> toggleBlock;
    std::function<void(Contacts contacts, Done onComplete)> toggleMute;
    std::function<void(Contacts groups, std::optional<BoolCompleter> completer, bool saveHistory)>
        leaveGroups;
    std::function<void(Contacts chats, std::optional<BoolCompleter> completer)> clearChatHistory;
    std::function<void(QString chatId, std::optional<qint64> duration)> clearHistory;
    std::function<void(Contacts contacts)> togglePinChats;
    std::function<void(ContactState contact)> confirmReadMessage;
    std::function<void(ContactState contact)> toggleContactMark;
    std::function<void(Contacts contacts, Done onComplete)> acceptInvites;
    std::function<void(Contacts contacts, Done onComplete)> rejectInvites;
    std::function<void(Contacts contacts, Done onComplete)> blockInvites;
    // For the selected contact of the state the bundle was made from; nothing without one.
    std::function<void()> report;
    std::function<void(ContactState contact, std::optional<MessageState> message)> selectContact;
    std::function<void(ContactState contact)> loadContactAvatar;

    // The names of the members that are set, in the order above.
    QStringList filledMembers() const;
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
                       ContactListActions::Done onSuccess) {
        return dispatch.wait(InviteContactAction(
            { .id = serverId, .onFoundExistent = onFoundExistent, .onSuccess = onSuccess }));
    };
    a.rename = [dispatch](QString serverId, QString alias) {
        return dispatch.wait(RenameContactAction({ .serverId = serverId, .alias = alias }));
    };
    a.changeAvatar = [dispatch](ContactListActions::AvatarChange c) {
        return dispatch.wait(ChangeAvatarAction({ .serverId = c.serverId,
                                                  .avatarId = c.avatarId,
                                                  .avatar = c.avatarData,
                                                  .customAvatar = c.isCustomAvatar }));
    };
    a.updateGroupContact = [dispatch](ContactListActions::GroupUpdate u) {
        dispatch(UpdateGroupContactAction({ .serverId = u.serverId,
                                            .alias = u.alias,
                                            .customAlias = u.isCustomAlias,
                                            .avatar = u.avatarData,
                                            .avatarId = u.avatarId,
                                            .customAvatar = u.isCustomAvatar,
                                            .messagesLifetime = u.messagesLifetimeDuration }));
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
        = [dispatch](ContactListActions::Contacts contacts, ContactListActions::Done onComplete) {
              AcceptInvitesAction action;
              action.receivers = contacts;
              action.onComplete = onComplete;
              dispatch(std::move(action));
          };
    a.rejectInvites
        = [dispatch](ContactListActions::Contacts contacts, ContactListActions::Done onComplete) {
              RejectInvitesAction action;
              action.receivers = contacts;
              action.onComplete = onComplete;
              dispatch(std::move(action));
          };
    a.blockInvites
        = [dispatch](ContactListActions::Contacts contacts, ContactListActions::Done onComplete) {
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
                               ContactListActions::Done onComplete) {
        dispatch(ToggleBlockContactsAction({ .contacts = contacts, .onComplete = onComplete }));
    };
    return a;
}

} // namespace vx
