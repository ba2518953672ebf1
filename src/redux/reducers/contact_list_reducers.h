#pragma once

#include "model/dto/message_do.h"
#include "model/dto/status_do.h"
#include "redux/state_accessor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The base of every change of the contact-list slice: the subclass computes the new slice (or
// none for no change) and the base puts it into the application state.
class ContactListReducer : public Reducer
{
public:
    std::optional<AppState> reduce() final;

    // A copy of the slice whose allContacts is `all` and whose contacts and chats are rebuilt.
    static ContactListState updateLists(const ContactListState &slice, ContactList all);

protected:
    virtual std::optional<ContactListState> reduceContactListState() = 0;
    const ContactListState &slice() const { return contactList(); }
};

class UpdateContactListReducer : public ContactListReducer
{
public:
    explicit UpdateContactListReducer(QList<ContactState> contacts);
    explicit UpdateContactListReducer(ContactList contacts)
        : _contacts(std::move(contacts))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    ContactList _contacts;
};

// Puts the contact at its alphabetical place, then sorts allContacts in the natural order and
// rebuilds the lists. A contact with the id of one already there replaces it.
class AddContactReducer : public ContactListReducer
{
public:
    explicit AddContactReducer(ContactState contact)
        : _contact(std::move(contact))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    ContactRef _contact;
};

// The caller's contact brings type, alias, avatar, options and info; the list keeps the unread
// count, the last message and the online status it knows.
class UpdateContactReducer : public ContactListReducer
{
public:
    explicit UpdateContactReducer(std::optional<ContactState> contact)
        : _contact(std::move(contact))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    std::optional<ContactState> _contact;
};

class DeleteContactsReducer : public ContactListReducer
{
public:
    explicit DeleteContactsReducer(QStringList ids)
        : _ids(std::move(ids))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QStringList _ids;
};

// Applies also while no contact is selected (the list then shows the new name at once).
class RenameContactReducer : public ContactListReducer
{
public:
    RenameContactReducer(QString id, QString alias)
        : _id(std::move(id))
        , _alias(std::move(alias))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _id;
    QString _alias;
};

// Moves the chat to the top of its pinned group and stamps its activity now.
class LiftUpContactReducer : public ContactListReducer
{
public:
    explicit LiftUpContactReducer(QString id)
        : _id(std::move(id))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _id;
};

// The chat's last message becomes the given one, or keeps its own with the given status. The
// chat keeps its place.
class UpdateLastMsgReducer : public ContactListReducer
{
public:
    UpdateLastMsgReducer(std::optional<QString> chatId, std::optional<LastMessageState> lastMsg,
                         std::optional<MessageStatus> status = std::nullopt)
        : _chatId(std::move(chatId))
        , _lastMsg(std::move(lastMsg))
        , _status(status)
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    std::optional<QString> _chatId;
    std::optional<LastMessageState> _lastMsg;
    std::optional<MessageStatus> _status;
};

// Takes the chats out of the chats list and empties their last messages.
class ClearContactHistoryReducer : public ContactListReducer
{
public:
    explicit ClearContactHistoryReducer(QStringList chatIds)
        : _chatIds(std::move(chatIds))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QStringList _chatIds;
};

class SelectContactReducer : public ContactListReducer
{
public:
    explicit SelectContactReducer(ContactState contact)
        : _contact(std::move(contact))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    ContactRef _contact;
};

class UnselectContactReducer : public ContactListReducer
{
protected:
    std::optional<ContactListState> reduceContactListState() override;
};

// max(count, 0) + 1: a chat marked unread (−1) goes to 1.
class IncrementUnreadCountReducer : public ContactListReducer
{
public:
    explicit IncrementUnreadCountReducer(QString id)
        : _id(std::move(id))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _id;
};

// Never below 0.
class DecrementUnreadCountReducer : public ContactListReducer
{
public:
    explicit DecrementUnreadCountReducer(QString id)
        : _id(std::move(id))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _id;
};

// With `mark`, the option "mark" keeps the count too (−1 marks the chat unread).
class SetUnreadCountReducer : public ContactListReducer
{
public:
    SetUnreadCountReducer(QString id, int count, bool mark = false)
        : _id(std::move(id))
        , _count(count)
        , _mark(mark)
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _id;
    int _count;
    bool _mark;
};

// Only the selected contact changes, not its list entries.
class IncrementSelectedContactUnreadCountReducer : public ContactListReducer
{
public:
    IncrementSelectedContactUnreadCountReducer(int amount, bool force)
        : _amount(amount)
        , _force(force)
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    int _amount;
    bool _force;
};

class ResetSelectedContactUnreadCountReducer : public ContactListReducer
{
protected:
    std::optional<ContactListState> reduceContactListState() override;
};

// Id -> status and last visit; contacts without an entry stay as they are.
class UpdateContactListOnlineStatusReducer : public ContactListReducer
{
public:
    explicit UpdateContactListOnlineStatusReducer(QHash<QString, StatusDO> statuses)
        : _statuses(std::move(statuses))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QHash<QString, StatusDO> _statuses;
};

// A value not given keeps the old one; the empty extended status ends a typing indication.
class UpdateContactOnlineStatusReducer : public ContactListReducer
{
public:
    UpdateContactOnlineStatusReducer(std::optional<QString> id,
                                     std::optional<OnlineStatusType> status = std::nullopt,
                                     std::optional<ExtendedStatus> extendedStatus = std::nullopt,
                                     std::optional<qint64> lastVisit = std::nullopt)
        : _id(std::move(id))
        , _status(status)
        , _extendedStatus(std::move(extendedStatus))
        , _lastVisit(lastVisit)
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    std::optional<QString> _id;
    std::optional<OnlineStatusType> _status;
    std::optional<ExtendedStatus> _extendedStatus;
    std::optional<qint64> _lastVisit;
};

// No add list keeps the blocked list; an empty one empties it; the others are appended when
// not yet there. Then the removed ones are dropped.
class UpdateBlockedContactListReducer : public ContactListReducer
{
public:
    UpdateBlockedContactListReducer(std::optional<QList<ContactState>> add,
                                    QList<ContactState> remove)
        : _add(std::move(add))
        , _remove(std::move(remove))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    std::optional<QList<ContactState>> _add;
    QList<ContactState> _remove;
};

class UpdateChatInvitesReducer : public ContactListReducer
{
public:
    UpdateChatInvitesReducer(QString chatId, std::optional<QStringList> add,
                             std::optional<QStringList> remove)
        : _chatId(std::move(chatId))
        , _add(std::move(add))
        , _remove(std::move(remove))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _chatId;
    std::optional<QStringList> _add;
    std::optional<QStringList> _remove;
};

// Applies also while no contact is selected, as do the moderators' one and the rename.
class UpdateChatMembersReducer : public ContactListReducer
{
public:
    UpdateChatMembersReducer(QString chatId, MessageDO message, std::optional<QString> add,
                             std::optional<QStringList> remove)
        : _chatId(std::move(chatId))
        , _message(std::move(message))
        , _add(std::move(add))
        , _remove(std::move(remove))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _chatId;
    MessageDO _message;
    std::optional<QString> _add;
    std::optional<QStringList> _remove;
};

class UpdateChatModeratorsReducer : public ContactListReducer
{
public:
    UpdateChatModeratorsReducer(QString chatId, MessageDO message, std::optional<QStringList> add,
                                std::optional<QStringList> remove)
        : _chatId(std::move(chatId))
        , _message(std::move(message))
        , _add(std::move(add))
        , _remove(std::move(remove))
    {
    }

protected:
    std::optional<ContactListState> reduceContactListState() override;

private:
    QString _chatId;
    MessageDO _message;
    std::optional<QStringList> _add;
    std::optional<QStringList> _remove;
};

} // namespace vx
