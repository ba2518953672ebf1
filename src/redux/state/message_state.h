#pragma once

#include "mappers/json_mapper.h"
#include "model/model_enums.h"
#include "model/wire_enums.h"
#include "redux/state/persistent_list.h"
#include "redux/state/shared.h"

#include <QDateTime>
#include <QString>

#include <iterator>
#include <memory>
#include <optional>

namespace vx {

class MessageDO;

// One chat message as the screens see it. Lookups and set membership go by `id`
// (`sameMessage`); operator== compares every field, so that a changed message is seen as changed.
struct MessageState
{
    static constexpr int kPageSize = 100;

    QString id;
    std::optional<QString> sender;
    std::optional<QString> receiver;
    std::optional<QString> content;
    QString chatId;
    std::optional<MessageType> type;
    std::optional<QDateTime> createDate;
    std::optional<QDateTime> userTime;
    MessageStatus status = MessageStatus::STATIC;
    bool isPinned = false;
    std::optional<bool> isEdited;
    // The metadata as JSON text.
    std::optional<QString> metadata;

    static MessageState fromModel(const MessageDO &row);

    // A copy with the later of the two statuses (STATIC < PENDING < SENT < RECEIVED < READ); an
    // absent status changes nothing.
    MessageState upgradeStatus(std::optional<MessageStatus> newer) const;
    // The metadata decoded, once: an empty object when absent, null, invalid or not an object.
    const Json &decodedMetadata() const;
    std::optional<MessageType> actualType() const;
    // Orders by createDate, earlier first; both must have one.
    int compareTo(const MessageState &other) const;

    bool sameMessage(const MessageState &other) const { return id == other.id; }
    bool operator==(const MessageState &other) const = default;

private:
    // Not part of the value: dropped by every copy, which may have changed the metadata.
    struct Cache
    {
        Cache() = default;
        Cache(const Cache &) { }
        Cache &operator=(const Cache &)
        {
            decoded.reset();
            return *this;
        }
        bool operator==(const Cache &) const { return true; }
        mutable std::shared_ptr<const Json> decoded;
    };
    Cache _cache;
};

using MessageRef = Shared<MessageState>;
// Messages in chat order, oldest first, one per id.
using MessageList = PersistentList<MessageRef>;

// The index of the message with that id, or -1.
qsizetype indexOfMessage(const MessageList &list, const QString &id);

// The loaded messages of one chat, shown page by page (100 a page) from the newest. `messages` is
// a window of the stored chat: its newest pages and the messages added since; older pages are
// read from the database when the list reaches them (AddPageAction), so a chat of any length
// opens with one page in memory.
struct ConversationState
{
    int pagesCount = 1;
    MessageList messages;
    // Every pinned message of the chat, also those older than the window.
    MessageList pinnedMessages;
    // Whether the database may hold messages older than the first of `messages`: true until a
    // read found none.
    bool olderInDatabase = true;

    // A copy showing `pages` pages when that page holds messages of the loaded set; else the
    // page count stays.
    ConversationState withPagesCount(int pages) const;
    // The newest pagesCount × 100 messages, in order.
    MessageList pagedMessages() const;
    // The smallest page count that shows the message; one not in the set counts as lying just
    // before the oldest loaded one.
    int retrievePageOfMessage(const MessageState &message) const;

    bool operator==(const ConversationState &other) const = default;
};

// The unsent text of one chat.
struct DraftState
{
    std::optional<QString> text;

    bool isNotEmpty() const { return text && !text->isEmpty(); }
    bool operator==(const DraftState &other) const = default;
};

// The states of stored message rows (any range of MessageDO), in their order.
template<typename Rows> QList<MessageState> messageStatesOf(const Rows &rows)
{
    QList<MessageState> states;
    states.reserve(qsizetype(std::size(rows)));
    for (const auto &row : rows)
        states.append(MessageState::fromModel(row));
    return states;
}

} // namespace vx
