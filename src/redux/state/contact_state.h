#pragma once

#include "mappers/json_mapper.h"
#include "model/column_map.h"
#include "model/dto/comparable_contact_model.h"
#include "model/model_enums.h"
#include "model/wire_enums.h"
#include "redux/state/shared.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vx {

class ContactDO;
class MessageDO;
struct ContactState;
struct MessageState;
struct UserState;

// The extra status line of a contact: an information text (INFO) or who is typing.
struct ExtendedStatus
{
    std::optional<ExtendedStatusType> type;
    // The text shown instead of the online status (INFO).
    std::optional<QString> info;
    // The members who are typing (TYPING_GROUP).
    QList<Shared<ContactState>> typing;

    bool isEmpty() const { return !type && !info && typing.isEmpty(); }
    bool operator==(const ExtendedStatus &other) const = default;
};

// The last message of a chat, as the chats list shows it. The empty one has every field absent.
struct LastMessageState
{
    std::optional<QString> id;
    std::optional<QString> sender;
    std::optional<QString> content;
    std::optional<QDateTime> createDate;
    std::optional<MessageStatus> status;
    std::optional<MessageType> type;
    // The decoded metadata; an empty object for the empty last message.
    Shared<Json> metadata = emptyMetadata();

    static LastMessageState fromModel(const MessageDO &row);
    // From a stored message row of chat `chatId`; the empty one when the row cannot be read.
    static LastMessageState fromRow(const QString &chatId, ColumnMap row);
    // createDate falls back to the message's userTime.
    static LastMessageState fromMessageState(const MessageState &message);
    static const Shared<Json> &emptyMetadata();

    const Json &decodedMetadata() const { return *metadata; }
    std::optional<MessageType> actualType() const;

    bool operator==(const LastMessageState &other) const = default;
};

// One entry of the contact list as the screens see it: a person, a group, an invitation, a
// blocked user, a static, meta or temporary entry. Lookups go by `serverId`; operator== compares
// every field (the copy counter aside), so a changed contact is seen as changed. The info and
// options documents are shared between copies and never changed in place: a change puts a new
// document into a new copy.
struct ContactState : public ComparableContactModel
{
    QString serverId;
    std::optional<QString> personalId;
    QString alias;
    std::optional<ContactType> type;
    std::optional<QByteArray> avatar;
    // ARGB; none only for states built without one.
    std::optional<quint32> color;
    std::optional<LastMessageState> lastMsg;
    // −1 marks a chat the user marked as unread.
    int unreadCount = 0;
    std::optional<OnlineStatusType> onlineStatus;
    ExtendedStatus extendedStatus;
    std::optional<qint64> lastVisitTime;
    std::optional<qint64> lastActivityTime;
    std::optional<Shared<Json>> info;
    std::optional<Shared<Json>> options;
    // Counts deep copies, for the benchmark that shows a change copies one contact.
    CopyCounter<ContactState> copies;

    ContactState() = default;
    ContactState(const ContactState &) = default;
    ContactState(ContactState &&) = default;
    ContactState &operator=(const ContactState &) = default;
    ContactState &operator=(ContactState &&) = default;

    // From a stored row; lastMsg defaults to the empty one, unreadCount to the option "mark".
    static ContactState fromModel(const ContactDO &row,
                                  std::optional<LastMessageState> lastMsg = std::nullopt,
                                  std::optional<int> unreadCount = std::nullopt);
    // The own account as a contact (PERSON, ONLINE, active now).
    static ContactState fromUserState(const UserState &user);
    // A BLOCKED contact from a person's data as the service gives it.
    static ContactState fromResponse(const QString &serverId,
                                     const std::optional<QString> &personalId, const QString &alias,
                                     const std::optional<QString> &avatarId);
    // The placeholder for an id the list does not know; one id always gets one colour.
    static ContactState createTempContact(const QString &id);

    // The value under the key, or `fallback` when the document, the key or its value is absent.
    Json getOptionsOrDefault(const char *key, Json fallback = Json()) const;
    Json getInfoOrDefault(const char *key, Json fallback = Json()) const;
    // The document, or an empty object.
    const Json &optionsOrEmpty() const;
    const Json &infoOrEmpty() const;
    // A copy whose document holds `value` under the key (a new document).
    ContactState withOption(const char *key, Json value) const;
    ContactState withInfo(Json document) const;

    QString collapsedAlias() const;
    bool isNotEmpty() const { return !serverId.isEmpty(); }
    bool isInvite() const;
    bool isNotInvite() const { return !isInvite(); }
    bool isIncomingInvite() const;
    bool isGroupExtended() const;
    bool isDeletable() const;
    bool isSingleContactChat() const;
    bool isNotTemporary() const { return type != ContactType::TEMPORARY; }
    bool hasLastMessageId() const { return lastMsg && lastMsg->id; }

    bool orderPinned() const override;
    qint64 orderActivityTime() const override { return lastActivityTime.value_or(0); }

    bool operator==(const ContactState &other) const;
};

using ContactRef = Shared<ContactState>;

// The natural order of contacts as a "comes before" predicate.
inline bool contactBefore(const ContactState &a, const ContactState &b)
{
    return a.compareTo(b) < 0;
}

} // namespace vx
