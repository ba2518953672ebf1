/*
 * Fetches older stored messages of a chat and hands them to reducers, which make the change to the
 * conversation. Both actions compare what is loaded with what is needed and go to the database
 * only when something is missing and `olderInDatabase` says there is more. The chat id and the
 * cursor of the first loaded message are taken before the wait, because the pointer into the state
 * may be stale after it.
 */
#include "actions/messages/message_page_actions.h"

#include "db/dao/message_dao.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"

#include <limits>

namespace vx {

namespace {

MessageCursor cursorOf(const MessageState &message)
{
    return { message.createDate.value_or(QDateTime()).toMSecsSinceEpoch(), message.id };
}

} // namespace

QCoro::Task<std::optional<AppState>> AddPageAction::reduce()
{
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        co_return std::nullopt;
    // With pagesCount 2, a page size of 20 and 45 messages loaded, 60 are wanted, 15 are missing
    // and up to 16 are read.
    const qsizetype wanted = qsizetype(conversation->pagesCount + 1) * MessageState::kPageSize;
    const qsizetype missing = wanted - conversation->messages.size();
    // Enough is loaded already, or nothing older is stored: the reducer is still dispatched, just
    // without new messages.
    if (missing <= 0 || !conversation->olderInDatabase) {
        store().dispatch(AddPageReducer({ .chatId = chatId }));
        co_return std::nullopt;
    }
    // Read before the first loaded message (all of the newest when none is), one row more than
    // missing to learn whether still older ones are stored. The conversation may change while
    // the database answers; only values taken now are used after it.
    const std::optional<MessageCursor> before = conversation->messages.isEmpty()
        ? std::nullopt
        : std::optional(cursorOf(*conversation->messages.first()));
    const int limit = int(missing) + 1;
    const MessageDAO rows;
    std::vector<MessageDO> older;
    if (before)
        older = co_await rows.getPageBefore(chatId, *before, limit);
    else
        older = co_await rows.getNewestPage(chatId, limit);
    const bool more = older.size() > std::size_t(missing);
    // The extra row is the oldest and stands first. It is dropped here, and `more` tells the
    // reducer that it is still there for a later page.
    if (more)
        older.erase(older.begin());
    store().dispatch(AddPageReducer(
        { .chatId = chatId, .olderMessages = messageStatesOf(older), .olderInDatabase = more }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadHistoryToMessageAction::reduce()
{
    const auto &selected = contactList().selectedContact;
    const ConversationState *conversation
        = selected ? state().conversations.find((*selected)->serverId) : nullptr;
    // Past this check `conversation` is set, which also means that a contact is selected, so
    // `selected` may be dereferenced below.
    if (!conversation || indexOfMessage(conversation->messages, message.id) >= 0
        || !conversation->olderInDatabase) {
        store().dispatch(LoadHistoryToMessageReducer({ .message = message }));
        co_return std::nullopt;
    }
    const QString chatId = (*selected)->serverId;
    // With no message loaded the window starts at the greatest possible time, so the range is not
    // cut off at its newer end.
    const MessageCursor window = conversation->messages.isEmpty()
        ? MessageCursor { std::numeric_limits<qint64>::max(), QString() }
        : cursorOf(*conversation->messages.first());
    const MessageDAO rows;
    const std::optional<MessageDO> stored = co_await rows.findById(message.id);
    if (!stored || stored->chatId != chatId) {
        store().dispatch(LoadHistoryToMessageReducer({ .message = message }));
        co_return std::nullopt;
    }
    // The range starts at the cursor of the stored row, not at that of the message passed in,
    // whose fields may differ from the database.
    const std::vector<MessageDO> older
        = co_await rows.getRange(chatId, MessageCursor::of(*stored), window);
    // The reducer works on the chat selected then; another selection meanwhile shows nothing.
    const auto &now = contactList().selectedContact;
    if (!now || (*now)->serverId != chatId)
        co_return std::nullopt;
    store().dispatch(LoadHistoryToMessageReducer(
        { .message = MessageState::fromModel(*stored), .olderMessages = messageStatesOf(older) }));
    co_return std::nullopt;
}

} // namespace vx
