/*
 * Builds message values from stored rows and derives what the screens need from them: decoded
 * metadata, order, and the pages of a conversation. Changes go into a returned copy, so the value
 * they start from keeps its fields. The page methods share one arithmetic: pages of kPageSize
 * counted from the newest end of an oldest-first list.
 */
#include "redux/state/message_state.h"

#include "model/dto/message_do.h"
#include "model/message_types.h"

namespace vx {

MessageState MessageState::fromModel(const MessageDO &row)
{
    MessageState message;
    message.id = row.id;
    message.sender = row.sender;
    message.receiver = row.receiver;
    message.content = row.content;
    message.chatId = row.chatId;
    message.type = row.type;
    message.createDate = row.createDate;
    message.userTime = row.userTime;
    message.status = row.status;
    message.isPinned = row.isPinned;
    message.isEdited = row.isEdited;
    message.metadata = row.metadata();
    return message;
}

MessageState MessageState::upgradeStatus(std::optional<MessageStatus> newer) const
{
    MessageState next = *this;
    // Statuses only move forward: a READ message given SENT stays READ, a PENDING one given SENT
    // becomes SENT.
    if (newer && int(*newer) > int(status))
        next.status = *newer;
    return next;
}

const Json &MessageState::decodedMetadata() const
{
    // The first call decodes and later ones reuse the result, so `metadata` must not be changed on
    // an object already read this way. A copy starts with an empty cache and decodes again.
    if (_cache.decoded)
        return *_cache.decoded;
    if (!metadata) {
        static const Json empty = Json::object();
        return empty;
    }
    _cache.decoded = std::make_shared<const Json>(json::objectOfText(*metadata));
    return *_cache.decoded;
}

std::optional<MessageType> MessageState::actualType() const
{
    return actualMessageType(type, decodedMetadata());
}

int MessageState::compareTo(const MessageState &other) const
{
    const qint64 mine = createDate.value_or(QDateTime()).toMSecsSinceEpoch();
    const qint64 theirs = other.createDate.value_or(QDateTime()).toMSecsSinceEpoch();
    // Compared rather than subtracted, as a 64-bit difference in milliseconds need not fit into
    // the int result.
    return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
}

qsizetype indexOfMessage(const MessageList &list, const QString &id)
{
    return list.indexWhere([&id](const MessageRef &message) { return message->id == id; });
}

ConversationState ConversationState::withPagesCount(int pages) const
{
    ConversationState next = *this;
    // The page must hold at least one message: with 250 loaded, page 3 passes (200 < 250) and page
    // 4 does not (300 < 250). The product is widened to 64 bits before multiplying.
    if (qint64(pages - 1) * MessageState::kPageSize < messages.size())
        next.pagesCount = pages;
    return next;
}

MessageList ConversationState::pagedMessages() const
{
    const qsizetype shown = qsizetype(pagesCount) * MessageState::kPageSize;
    if (shown >= messages.size())
        return messages;
    // Dropping from the front one by one would copy the spine each time; rebuild instead.
    QList<MessageRef> newest;
    newest.reserve(shown);
    qsizetype index = 0;
    // With 250 messages and one page, `first` is 150 and the messages at 150 to 249 are kept.
    const qsizetype first = messages.size() - shown;
    for (const MessageRef &message : messages) {
        if (index++ >= first)
            newest.append(message);
    }
    return MessageList::fromRange(newest);
}

int ConversationState::retrievePageOfMessage(const MessageState &message) const
{
    const qsizetype n = messages.size();
    const qsizetype i = indexOfMessage(messages, message.id);
    // With 250 messages, index 150 leaves 100 and gives page 1, while index 149 leaves 101 and
    // gives page 2. A missing message has index -1, so 251 are counted, which gives page 3.
    const qsizetype after = n - i;
    return int((after + MessageState::kPageSize - 1) / MessageState::kPageSize);
}

} // namespace vx
