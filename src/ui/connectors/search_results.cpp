/*
 * Turns found messages into list rows and answers a list model's requests for their roles. Rows
 * share an immutable context with the user, the contacts and an index by server id. A row keeps
 * its key, message, contact and that context; its texts and icons are worked out through
 * chatTileOf on first request and then cached. A row stands either for a chat or for a message's
 * author, and rowContact settles which contact the tile is drawn from.
 */
#include "ui/connectors/search_results.h"

#include "l10n/s.h"
#include "model/message_types.h"
#include "ui/connectors/chat_tiles.h"

namespace vx {

// Takes the context by value and rebuilds the index, whatever the caller had put there. Contacts
// must not be null; if two carry one server id, the later wins.
std::shared_ptr<const SearchRowContext> makeSearchRowContext(SearchRowContext context)
{
    context.byServerId.clear();
    context.byServerId.reserve(context.allContacts.size());
    for (const ContactRef &contact : context.allContacts)
        context.byServerId.insert(contact->serverId, contact);
    return std::make_shared<const SearchRowContext>(std::move(context));
}

namespace {

std::optional<ContactRef> contactOf(const SearchRowContext &context, const QString &id)
{
    const auto found = context.byServerId.constFind(id);
    return found == context.byServerId.constEnd() ? std::nullopt
                                                  : std::optional<ContactRef>(*found);
}

SearchRowView viewOf(const SearchResultRow &row)
{
    const SearchRowContext &context = *row.context;
    const ContactState contact = row.rowContact();
    const TileContext tiles { .allContacts = &context.allContacts,
                              .user = context.user,
                              .drafts = nullptr,
                              .selectedId = std::nullopt,
                              .language = context.language };
    const ChatTile tile = chatTileOf(contact, tiles);
    SearchRowView view;
    view.serverId = contact.serverId;
    // Only a chat row can count as deleted; a row for an unknown author keeps the title its tile
    // gives.
    view.deleted = context.kind == SearchRowContext::Kind::Chats && !row.contact;
    view.title = view.deleted ? S::deletedChatAlias() : tile.title;
    view.logo = tile.logo;
    view.prefix = tile.prefix;
    view.text = tile.text;
    // A text shows itself with the attachment mark; the media mark stands for a missing text.
    const std::optional<MessageType> type = row.message.actualType();
    if (view.text.isEmpty())
        view.accent = tile.accent;
    else
        view.attachment = type && isWithAttach(*type);
    view.time = tile.time;
    view.deliveryIcon = tile.deliveryIcon;
    view.deliveryRead = tile.deliveryRead;
    return view;
}

} // namespace

ContactState SearchResultRow::rowContact() const
{
    const SearchRowContext &c = *context;
    ContactState contact;
    if (c.kind == SearchRowContext::Kind::Chats) {
        contact = this->contact ? **this->contact : ContactState::createTempContact(message.chatId);
    } else {
        // The user's own id is tested first, so own messages show the profile even if a contact
        // exists under that id. With no sender the chat stands in and the alias becomes the
        // service text.
        const bool own = message.sender && *message.sender == c.user.serverId;
        contact = own ? ContactState::fromUserState(c.user)
            : this->contact
            ? **this->contact
            : ContactState::createTempContact(message.sender.value_or(message.chatId));
        if (!message.sender)
            contact.alias = S::serviceMessage();
        contact.unreadCount = 0;
    }
    // Makes the tile describe the found message instead of the contact's latest one.
    contact.lastMsg = LastMessageState::fromMessageState(message);
    return contact;
}

const SearchRowView &SearchResultRow::view() const
{
    // Built once and kept, so a changed contact or language shows only through a new row.
    if (!_view)
        _view = std::make_shared<const SearchRowView>(viewOf(*this));
    return *_view;
}

// Looks up the chat, so it belongs with a context of kind Chats. For a message by u2 in chat g1
// this finds g1, while authorResultRow finds u2.
SearchResultRow chatResultRow(QString key, const MessageState &message,
                              const std::shared_ptr<const SearchRowContext> &context)
{
    SearchResultRow row;
    row.key = std::move(key);
    row.contact = contactOf(*context, message.chatId);
    row.message = message;
    row.context = context;
    return row;
}

SearchResultRow authorResultRow(const MessageState &message,
                                const std::shared_ptr<const SearchRowContext> &context)
{
    // The same fallback as in rowContact, so a contact found here and a temporary one made there
    // stand for the same id.
    const QString author = message.sender.value_or(message.chatId);
    SearchResultRow row;
    row.key = message.id;
    row.contact = contactOf(*context, author);
    row.message = message;
    row.context = context;
    return row;
}

// Reads the current state rather than a search context, in the order user, known contact,
// temporary contact.
ContactState searchRowAvatarContact(const AppState &state, const QString &serverId)
{
    if (serverId == state.user.serverId)
        return ContactState::fromUserState(state.user);
    const std::optional<ContactRef> contact = state.contactList.findById(serverId);
    return contact ? **contact : ContactState::createTempContact(serverId);
}

QHash<int, QByteArray> SearchResultTraits::roleNames()
{
    return { { Key, "rowKey" },
             { MessageId, "messageId" },
             { ServerId, "serverId" },
             { Title, "title" },
             { Logo, "logo" },
             { Prefix, "prefix" },
             { Accent, "accent" },
             { Attachment, "attachment" },
             { Text, "text" },
             { Time, "time" },
             { DeliveryIcon, "deliveryIcon" },
             { DeliveryRead, "deliveryRead" },
             { Deleted, "deleted" } };
}

QVariant SearchResultTraits::data(const SearchResultRow &row, int role)
{
    switch (role) {
    // Key and message id come straight from the row, so asking for them does not build the view.
    case Key:
        return row.key;
    case MessageId:
        return row.message.id;
    default:
        break;
    }
    const SearchRowView &view = row.view();
    switch (role) {
    case ServerId:
        return view.serverId;
    case Title:
        return view.title;
    case Logo:
        return view.logo;
    case Prefix:
        return view.prefix;
    case Accent:
        return view.accent;
    case Attachment:
        return view.attachment;
    case Text:
        return view.text;
    case Time:
        return view.time;
    case DeliveryIcon:
        return view.deliveryIcon;
    case DeliveryRead:
        return view.deliveryRead;
    case Deleted:
        return view.deleted;
    default:
        return {};
    }
}

QList<int> SearchResultTraits::changedRoles(const SearchResultRow &from, const SearchResultRow &to)
{
    // Rows of a key differ only when their message or contact changed: then all may have.
    if (from == to)
        return {};
    return rolesThatDiffer<SearchResultTraits>(from, to);
}

} // namespace vx
