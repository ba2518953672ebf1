#pragma once

#include "model/dto/contact_change.h"
#include "model/dto/message_do.h"
#include "model/dto/status_do.h"
#include "redux/reducer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

struct UpdateContactListReducer : ContactListReducer
{
    QList<ContactState> contacts;
    std::optional<ContactListState> reduce() const;
};

// Puts the contact at its alphabetical place, then sorts allContacts in the natural order and
// rebuilds the lists. A contact with the id of one already there replaces it.
struct AddContactReducer : ContactListReducer
{
    ContactState contact;
    std::optional<ContactListState> reduce() const;
};

// The caller's contact brings type, alias, avatar, options and info; the list keeps the unread
// count, the last message and the online status it knows, and the selected contact the online
// status it knows.
struct UpdateContactReducer : ContactListReducer
{
    std::optional<ContactState> contact;
    std::optional<ContactListState> reduce() const;
};

// Applies the change to the contact's entry, and to the selected contact when it is that one;
// every other field keeps what the state holds now. A change that does not fit the contact
// (a list step on a key holding no list) changes nothing.
struct ChangeContactReducer : ContactListReducer
{
    QString id;
    ContactChange change;
    std::optional<ContactListState> reduce() const;
};

struct DeleteContactsReducer : ContactListReducer
{
    QStringList ids;
    std::optional<ContactListState> reduce() const;
};

// Applies also while no contact is selected (the list then shows the new name at once); a
// selected contact takes only the new name.
struct RenameContactReducer : ContactListReducer
{
    QString id;
    QString alias;
    std::optional<ContactListState> reduce() const;
};

// Moves the chat to the top of its pinned group and stamps its activity now.
//
// This reducer, the last message, unread count and history reducers change the list entries
// only: the selected contact stays as it is.
struct LiftUpContactReducer : ContactListReducer
{
    QString id;
    std::optional<ContactListState> reduce() const;
};

// The chat's last message becomes the given one, or keeps its own with the given status. The
// chat keeps its place.
struct UpdateLastMsgReducer : ContactListReducer
{
    std::optional<QString> chatId;
    std::optional<LastMessageState> lastMsg;
    std::optional<MessageStatus> status = std::nullopt;
    std::optional<ContactListState> reduce() const;
};

// Takes the chats out of the chats list and empties their last messages.
struct ClearContactHistoryReducer : ContactListReducer
{
    QStringList chatIds;
    std::optional<ContactListState> reduce() const;
};

struct SelectContactReducer : ContactListReducer
{
    ContactState contact;
    std::optional<ContactListState> reduce() const;
};

struct UnselectContactReducer : ContactListReducer
{
    std::optional<ContactListState> reduce() const;
};

// max(count, 0) + 1: a chat marked unread (−1) goes to 1.
struct IncrementUnreadCountReducer : ContactListReducer
{
    QString id;
    std::optional<ContactListState> reduce() const;
};

// Never below 0.
struct DecrementUnreadCountReducer : ContactListReducer
{
    QString id;
    std::optional<ContactListState> reduce() const;
};

// With `mark`, the option "mark" keeps the count too (−1 marks the chat unread).
struct SetUnreadCountReducer : ContactListReducer
{
    QString id;
    int count;
    bool mark = false;
    std::optional<ContactListState> reduce() const;
};

// Only the selected contact changes, not its list entries.
struct IncrementSelectedContactUnreadCountReducer : ContactListReducer
{
    int amount;
    bool force;
    std::optional<ContactListState> reduce() const;
};

struct ResetSelectedContactUnreadCountReducer : ContactListReducer
{
    std::optional<ContactListState> reduce() const;
};

// Id -> status and last visit; contacts without an entry stay as they are.
struct UpdateContactListOnlineStatusReducer : ContactListReducer
{
    QHash<QString, StatusDO> statuses;
    std::optional<ContactListState> reduce() const;
};

// A value not given keeps the old one; the empty extended status ends a typing indication.
struct UpdateContactOnlineStatusReducer : ContactListReducer
{
    std::optional<QString> id;
    std::optional<OnlineStatusType> status = std::nullopt;
    std::optional<ExtendedStatus> extendedStatus = std::nullopt;
    std::optional<qint64> lastVisit = std::nullopt;
    std::optional<ContactListState> reduce() const;
};

// No add list keeps the blocked list; an empty one empties it; the others are appended when
// not yet there. Then the removed ones are dropped.
struct UpdateBlockedContactListReducer : ContactListReducer
{
    std::optional<QList<ContactState>> add;
    QList<ContactState> remove;
    std::optional<ContactListState> reduce() const;
};

struct UpdateChatInvitesReducer : ContactListReducer
{
    QString chatId;
    std::optional<QStringList> add;
    std::optional<QStringList> remove;
    std::optional<ContactListState> reduce() const;
};

// Applies also while no contact is selected, as do the moderators' one and the rename.
struct UpdateChatMembersReducer : ContactListReducer
{
    QString chatId;
    MessageDO message;
    std::optional<QString> add;
    std::optional<QStringList> remove;
    std::optional<ContactListState> reduce() const;
};

struct UpdateChatModeratorsReducer : ContactListReducer
{
    QString chatId;
    MessageDO message;
    std::optional<QStringList> add;
    std::optional<QStringList> remove;
    std::optional<ContactListState> reduce() const;
};

} // namespace vx
