#pragma once

#include "redux/state/contact_state.h"
#include "redux/state/message_state.h"
#include "utils/bool_completer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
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

} // namespace vx
