#pragma once

#include "redux/state/app_state.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"
#include "redux/state/user_state.h"
#include "ui/connectors/keyed_list_model.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vx {

// What the rows of one search result share.
struct SearchRowContext
{
    enum class Kind {
        // The global search: the row is the message's chat; a chat that is gone is "Deleted
        // chat".
        Chats,
        // The search of one chat: the row is the message's author; a message without a sender
        // is "Service message".
        Authors,
    };
    Kind kind = Kind::Chats;
    ContactList allContacts;
    // allContacts by server id.
    QHash<QString, ContactRef> byServerId;
    UserState user;
    QString language;
};

// A context whose index is made from `allContacts`.
std::shared_ptr<const SearchRowContext> makeSearchRowContext(SearchRowContext context);

// What a found message's row shows, worked out when the row is first drawn.
struct SearchRowView
{
    // The row contact's id: its avatar.
    QString serverId;
    QString title;
    // A static or meta entry's logo; empty: the contact's avatar.
    QString logo;
    // The author mark ("You: ", "Ann: ") and the media mark of a message without text.
    QString prefix;
    QString accent;
    // A message with text whose type carries attachments.
    bool attachment = false;
    QString text;
    QString time;
    QString deliveryIcon;
    bool deliveryRead = false;
    // A chat that is no longer in the contact list.
    bool deleted = false;
};

// One found message as a chat row: the row's contact (the chat or the author) with the message
// as its last one. The view is worked out on first use from the shared context, so that a
// result of many rows costs only what is drawn.
struct SearchResultRow
{
    QString key;
    // The chat or the author as the contact list has it; none: a temporary contact.
    std::optional<ContactRef> contact;
    MessageState message;
    std::shared_ptr<const SearchRowContext> context;

    // The contact the row stands for, carrying the message as its last one.
    ContactState rowContact() const;
    const SearchRowView &view() const;

    // The same row of another result: what it stands for is equal (the context of a later
    // result does not make it another row).
    bool operator==(const SearchResultRow &other) const
    {
        return key == other.key && contact == other.contact && message == other.message;
    }

private:
    mutable std::shared_ptr<const SearchRowView> _view;
};

// The global search's row of a found message of chat `message.chatId`.
SearchResultRow chatResultRow(QString key, const MessageState &message,
                              const std::shared_ptr<const SearchRowContext> &context);
// The in-chat search's row of a found message: its author (the own account, a contact, or for a
// message without a sender the chat).
SearchResultRow authorResultRow(const MessageState &message,
                                const std::shared_ptr<const SearchRowContext> &context);

// The contact whose avatar a row of `serverId` shows: the own account, a listed contact, or a
// temporary contact of that id.
ContactState searchRowAvatarContact(const AppState &state, const QString &serverId);

struct SearchResultTraits
{
    enum Role {
        Key = Qt::UserRole + 1,
        MessageId,
        ServerId,
        Title,
        Logo,
        Prefix,
        Accent,
        Attachment,
        Text,
        Time,
        DeliveryIcon,
        DeliveryRead,
        Deleted,
    };
    static QString key(const SearchResultRow &row) { return row.key; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const SearchResultRow &row, int role);
    static QList<int> changedRoles(const SearchResultRow &from, const SearchResultRow &to);
};
using SearchResultsModel = KeyedListModel<SearchResultRow, SearchResultTraits>;

} // namespace vx
