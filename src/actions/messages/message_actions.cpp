/*
 * Adds, edits, deletes, pins and loads messages while keeping three places in agreement: the
 * message table, the conversation held in the store, and the last message kept with each contact.
 * The actions return no new state themselves but dispatch reducers around their database work.
 * Edits, and deletions that also concern the service, are sent there first and change local data
 * only after it reports success. LoadContactMessagesAction fills a conversation from the table;
 * adding and pinning await it when the chat is not loaded yet.
 */
#include "actions/messages/message_actions.h"

#include "db/dao/message_dao.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "http/message_http_api.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QHash>

namespace vx {

namespace {

// Messages grouped by chat, chats in the order first met.
QList<std::pair<QString, QList<MessageState>>> byChat(const QList<MessageState> &messages)
{
    // The hash maps a chat id to its position in the list, which keeps the order. Messages of
    // chats A, B, A give A at 0 with two messages and B at 1 with one.
    QList<std::pair<QString, QList<MessageState>>> groups;
    QHash<QString, qsizetype> index;
    for (const MessageState &message : messages) {
        auto found = index.constFind(message.chatId);
        if (found == index.constEnd()) {
            index.insert(message.chatId, groups.size());
            groups.append({ message.chatId, { message } });
        } else {
            groups[*found].second.append(message);
        }
    }
    return groups;
}

QStringList idsOf(const QList<MessageState> &messages)
{
    QStringList ids;
    for (const MessageState &message : messages)
        ids.append(message.id);
    return ids;
}

// The local part of a deletion: rows, conversation, and the chat's last message.
QCoro::Task<> deleteLocally(StoreRef store, QString chatId, QList<MessageState> messages)
{
    const QStringList ids = idsOf(messages);
    const MessageDAO rows;
    // The rows go first because the query for the newest remaining message below reads the same
    // table; run earlier, it could return a message that is being deleted.
    co_await rows.deleteList(ids);
    store->dispatch(DeleteMessagesReducer({ .chatId = chatId, .ids = ids }));
    // The contact keeps its last message apart from the conversation, so it needs its own update,
    // but only when that very message is among the deleted ones. An unknown contact or one without
    // a last message needs none.
    const std::optional<ContactRef> contact = store->state().contactList.findById(chatId);
    if (!contact || !(*contact)->hasLastMessageId() || !ids.contains(*(*contact)->lastMsg->id))
        co_return;
    const QStringList chats { chatId };
    const QHash<QString, ColumnMap> newest = co_await rows.getLastMessagesByContacts(chats);
    const auto found = newest.constFind(chatId);
    // When no message is left the chat gets an empty last message, which clears the deleted one.
    const LastMessageState last = found == newest.constEnd()
        ? LastMessageState()
        : LastMessageState::fromRow(chatId, *found);
    store->dispatch(UpdateLastMsgReducer({ .chatId = chatId, .lastMsg = last }));
}

} // namespace

// The conversation is loaded before the row is inserted, so the load does not pick up this
// insertion and the message enters the state through the reducer.
QCoro::Task<std::optional<AppState>> AddMessageAction::reduce()
{
    if (!state().conversations.contains(message.chatId)) {
        // Named first: g++ 12 destroys a braced temporary inside co_await twice.
        LoadContactMessagesAction load { .serverId = message.chatId };
        co_await store().dispatchFuture(std::move(load));
    }
    store().dispatch(AddMessageReducer({ .message = MessageState::fromModel(message) }));
    co_await MessageDAO().insert(message);
    co_return std::nullopt;
}

// Every precondition is checked before the request: the chat must be known, have a key of the
// right length and be a person or a group. Otherwise the action throws and nothing is sent or
// changed.
QCoro::Task<std::optional<AppState>> EditMessageAction::reduce()
{
    const std::optional<ContactRef> chat = contactList().findById(message.chatId);
    if (!chat)
        throw StateError(QStringLiteral("No chat for the edited message"));
    const Json key = (*chat)->getOptionsOrDefault("key");
    // The length is compared in bytes of the stored string, and the type is tested first because
    // get_ref throws on anything but a string.
    if (!key.is_string()
        || key.get_ref<const std::string &>().size() != VantreluxCryptoUtils::contactKeyLength)
        throw StateError(QStringLiteral("No key for the chat of the edited message"));
    // A message without content is edited to an empty text. The plain text is kept for the row and
    // the state; only the encrypted form goes to the service.
    const QString content = message.content.value_or(QString());
    const QString encrypted = VantreluxCryptoUtils::encryptMessage(
        content, QString::fromStdString(key.get<std::string>()));
    const std::optional<ContactType> type = (*chat)->type;
    if (type != ContactType::PERSON && type != ContactType::GROUP)
        throw StateError(QStringLiteral("Messages of this chat cannot be edited"));

    CallOutcome<> sent;
    if (type == ContactType::PERSON)
        co_await MessageHttpAPI::editMessage(encrypted, message.id, sent.failure(), sent.success(),
                                             message.chatId);
    else
        co_await ChatHttpAPI::editMessage(encrypted, message.id, sent.failure(), sent.success(),
                                          message.chatId);
    if (sent.failed())
        logError(sent.error, sent.stack);
    // Tested apart from failure: an outcome that is not a success ends the edit here even if no
    // error was reported, leaving row and state as they were.
    if (!sent.succeeded())
        co_return std::nullopt;

    // The row is read afresh and only its content and edited flag are changed, so the rest of the
    // stored message does not depend on what the caller put into `message`. Without a row the
    // state is not touched either.
    const MessageDAO rows;
    std::optional<MessageDO> row = co_await rows.findById(message.id);
    if (!row)
        co_return std::nullopt;
    row->isEdited = true;
    row->content = content;
    co_await rows.update(*row);
    // The contact is looked up again because the list may have changed during the awaits above.
    // Its last message is replaced only if it is the edited one.
    const std::optional<ContactRef> current = contactList().findById(message.chatId);
    if (current && (*current)->lastMsg && (*current)->lastMsg->id == message.id)
        store().dispatch(UpdateLastMsgReducer(
            { .chatId = message.chatId, .lastMsg = LastMessageState::fromModel(*row) }));
    store().dispatch(EditMessageReducer(
        { .chatId = message.chatId, .messageId = message.id, .content = content }));
    co_return std::nullopt;
}

// Chats are handled one after another, each split into a local part and a part for the service. A
// chat whose request is not confirmed keeps that second part, and the loop goes on with the next
// chat.
QCoro::Task<std::optional<AppState>> DeleteMessagesAction::reduce()
{
    const QString own = user().serverId;
    for (const auto &[chatId, chatMessages] : byChat(messages)) {
        // Each message decides for itself: only the user's own messages that reached the
        // service are deleted there; a pending one never did, and its id means nothing there.
        QList<MessageState> onService;
        QList<MessageState> local;
        for (const MessageState &m : chatMessages) {
            // Example without onlyLocal: of an own delivered message, an own pending one and a
            // received one, the first goes to onService and the other two to local. With onlyLocal
            // all three are local.
            const bool sent = m.sender == own && m.status != MessageStatus::PENDING
                && m.status != MessageStatus::STATIC;
            (sent && !onlyLocal ? onService : local).append(m);
        }
        const std::optional<ContactRef> chat = contactList().findById(chatId);
        // A chat that is no longer in the contact list, or has no type, is treated as STATIC, so
        // its messages can still be removed here without a request.
        const ContactType type = chat && (*chat)->type ? *(*chat)->type : ContactType::STATIC;
        if (type == ContactType::STATIC) {
            local.append(onService);
            onService.clear();
        }
        // Runs before the request, so the local part is gone whatever the service answers.
        if (!local.isEmpty())
            co_await deleteLocally(&store(), chatId, local);
        if (onService.isEmpty())
            continue;
        // In a chat of another type the messages meant for the service stay everywhere, and only
        // the local part has been deleted.
        if (type != ContactType::PERSON && type != ContactType::GROUP) {
            logger().w(QStringLiteral("Messages of this chat cannot be deleted on the server"));
            continue;
        }
        // The callbacks only record or log the answer; the flag stays false unless success is
        // reported, and the awaited call keeps the captured local alive.
        bool agreed = false;
        const auto onSuccess = [&agreed] {
            agreed = true;
        };
        const FailureCallback onFailure
            = [this](std::exception_ptr error, const QStringList &stack) {
                  logError(error, stack);
              };
        const QStringList ids = idsOf(onService);
        if (type == ContactType::PERSON)
            co_await MessageHttpAPI::deleteMessages(chatId, ids, onFailure, onSuccess);
        else
            co_await ChatHttpAPI::deleteMessages(chatId, ids, onFailure, onSuccess);
        // Deleting here only after the service agreed keeps a refused message visible, so the user
        // can try again.
        if (agreed)
            co_await deleteLocally(&store(), chatId, onService);
    }
    co_return std::nullopt;
}

// Each message is flipped from its own stored flag, not set to a common value: selecting one
// pinned and one unpinned message swaps the two. The flag in the passed messages is not used.
QCoro::Task<std::optional<AppState>> TogglePinMessagesAction::reduce()
{
    const MessageDAO rows;
    std::vector<MessageDO> stored = co_await rows.getByIds(idsOf(messages));
    QList<std::pair<QString, QStringList>> chats;
    for (MessageDO &row : stored) {
        row.isPinned = !row.isPinned;
        // This load happens before updateList, so the conversation comes in with the old pins and
        // the dispatch at the end brings it to the new ones.
        if (!state().conversations.contains(row.chatId)) {
            LoadContactMessagesAction load { .serverId = row.chatId };
            co_await store().dispatchFuture(std::move(load));
        }
        // A linear search keeps the chats in the order first met, and each ends up with one entry
        // holding all its toggled ids.
        auto chat = std::find_if(chats.begin(), chats.end(),
                                 [&row](const auto &entry) { return entry.first == row.chatId; });
        if (chat == chats.end())
            chats.append({ row.chatId, { row.id } });
        else
            chat->second.append(row.id);
    }
    // All rows are written in one call after the loop, so the state changes only once the table
    // holds the new flags.
    co_await rows.updateList(stored);
    for (const auto &[chatId, ids] : chats) {
        // A message older than the loaded pages reaches the pinned set through its row.
        QList<MessageState> toggled;
        for (const MessageDO &row : stored) {
            if (row.chatId == chatId)
                toggled.append(MessageState::fromModel(row));
        }
        store().dispatch(UpdateMessagesPinReducer(
            { .chatId = chatId, .ids = ids, .messages = std::move(toggled) }));
    }
    co_return std::nullopt;
}

// Reads the newest messages and the pinned ones separately, since a pinned message may be older
// than the opening pages, and hands both to the state in one dispatch.
QCoro::Task<std::optional<AppState>> LoadContactMessagesAction::reduce()
{
    const MessageDAO rows;
    // One row more than the pages tells whether older messages are stored.
    const int shown = kOpeningPages * MessageState::kPageSize;
    // If the opening pages held 40 messages, 41 would be asked for: 41 rows back mean older ones
    // exist, 40 or fewer mean the whole chat is loaded.
    std::vector<MessageDO> newest = co_await rows.getNewestPage(serverId, shown + 1);
    const bool older = newest.size() > std::size_t(shown);
    // The extra row served only as a probe. Removing the first one relies on the page being
    // ordered oldest first; in the opposite order this would drop the newest message.
    if (older)
        newest.erase(newest.begin());
    const std::vector<MessageDO> pinnedRows = co_await rows.getPinnedMessages(serverId);
    QList<MessageState> loaded;
    loaded.reserve(qsizetype(newest.size()));
    for (const MessageDO &row : newest)
        loaded.append(MessageState::fromModel(row));
    QList<MessageState> pinned;
    pinned.reserve(qsizetype(pinnedRows.size()));
    for (const MessageDO &row : pinnedRows)
        pinned.append(MessageState::fromModel(row));
    store().dispatch(LoadMessagesReducer({ .chatId = serverId,
                                           .messages = std::move(loaded),
                                           .pinnedMessages = std::move(pinned),
                                           .olderInDatabase = older }));
    co_return std::nullopt;
}

} // namespace vx
