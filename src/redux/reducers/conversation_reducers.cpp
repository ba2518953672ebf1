/*
 * Computes the next application state for changes to loaded conversations, their pinned messages
 * and the drafts. A reducer copies the conversation it touches, alters the copy and puts it into a
 * copy of the AppState, mostly through withConversation, so the state it started from is not
 * altered. A message can sit both in the loaded window (`messages`) and in `pinnedMessages`;
 * changeMessage and removeMessages handle both lists. The reducers that page backwards share
 * prependOlder. A result of none mostly means missing input or a chat that is not loaded, while an
 * id not found in a loaded chat mostly gives an equal state.
 */
#include "redux/reducers/conversation_reducers.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace vx {

namespace {

// Of messages with the same id the first is kept, in its place: a, b, a gives a, b. Lookups by id
// yield a single index, so a second copy would keep its old content when the first one is changed.
MessageList toMessageList(const QList<MessageState> &messages)
{
    std::vector<MessageRef> refs;
    refs.reserve(std::size_t(messages.size()));
    QSet<QString> ids;
    for (const MessageState &message : messages) {
        if (!ids.contains(message.id)) {
            ids.insert(message.id);
            refs.emplace_back(message);
        }
    }
    return MessageList::fromRange(refs);
}

// The conversation is taken by value so that callers can move theirs in. It takes the place of the
// entry under the same chat id; the other chats carry over from the copied state.
AppState withConversation(const AppState &state, const QString &chatId,
                          ConversationState conversation)
{
    AppState next = state;
    next.conversations.insert(chatId, std::move(conversation));
    return next;
}

// Removes the listed messages from the conversation and its pinned set.
void removeMessages(ConversationState &conversation, const QStringList &ids)
{
    // One test serves both lists, so a deleted message cannot stay behind as pinned. Ids found in
    // neither list have no effect.
    auto listed = [&ids](const MessageRef &message) {
        return ids.contains(message->id);
    };
    conversation.messages.removeIf(listed);
    conversation.pinnedMessages.removeIf(listed);
}

// Puts the message in place of the one with its id; false when there is none.
bool replaceMessage(MessageList &list, const MessageRef &message)
{
    const qsizetype index = indexOfMessage(list, message->id);
    if (index < 0)
        return false;
    list.set(index, message);
    return true;
}

// Changes the message with the id through `change`, in messages and, when the changed copy is
// pinned and `alsoPinned`, in the pinned set; with `alsoPinned`, a pinned message older than
// the loaded window changes in the pinned set alone. None when the chat is not loaded.
template<typename Change>
std::optional<AppState> changeMessage(const AppState &state, const QString &chatId,
                                      const QString &messageId, bool alsoPinned, Change &&change)
{
    const ConversationState *conversation = state.conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    const qsizetype index = indexOfMessage(conversation->messages, messageId);
    if (index < 0) {
        // An id found nowhere, or found only among the pinned messages while `alsoPinned` is
        // false, gives back the state as it is rather than none.
        const qsizetype pinned
            = alsoPinned ? indexOfMessage(conversation->pinnedMessages, messageId) : -1;
        if (pinned < 0)
            return state;
        ConversationState next = *conversation;
        next.pinnedMessages.set(pinned, MessageRef(change(*next.pinnedMessages.at(pinned))));
        return withConversation(state, chatId, std::move(next));
    }
    ConversationState next = *conversation;
    // Both lists get the same MessageRef, so the pinned copy cannot differ from the one in the
    // window. The callers' `change` takes the message by value, so the one held by the current
    // state stays as it was.
    const MessageRef changed(change(*next.messages.at(index)));
    next.messages.set(index, changed);
    if (alsoPinned && changed->isPinned)
        replaceMessage(next.pinnedMessages, changed);
    return withConversation(state, chatId, std::move(next));
}

QString encode(const Json &metadata)
{
    return json::text(metadata, JsonTextForm::Compact);
}

// Whether `a` comes before `b` in the stored order of a chat: creation time, then id.
bool storedBefore(const MessageState &a, const MessageState &b)
{
    // Equal times are decided by the id, which gives messages of the same millisecond a fixed
    // order: at 1000 ms, "a" comes before "b". A message never comes before itself.
    const qint64 da = a.createDate.value_or(QDateTime()).toMSecsSinceEpoch();
    const qint64 db = b.createDate.value_or(QDateTime()).toMSecsSinceEpoch();
    return da != db ? da < db : a.id < b.id;
}

// Puts the older messages read from the database in front of the window. A read that raced
// with another one may bring messages that are already there, or no longer older than the
// window's first: those are left out, so the window keeps one copy of each in order.
void prependOlder(ConversationState &conversation, const QList<MessageState> &older,
                  std::optional<bool> olderInDatabase)
{
    // Taken over before the check for an empty list, because a read that brings no messages can
    // still tell that nothing older is stored.
    if (olderInDatabase)
        conversation.olderInDatabase = *olderInDatabase;
    if (older.isEmpty())
        return;
    const MessageList &window = conversation.messages;
    std::vector<MessageRef> merged;
    merged.reserve(std::size_t(older.size() + window.size()));
    QSet<QString> ids;
    for (const MessageState &message : older) {
        // With a window of m5, m6 and a read of m3, m4, m5, the first two pass, while m5 does not
        // come before the window's first and is skipped. An empty window has no first message to
        // compare with, so everything but repeats passes. The messages are compared with the
        // window only, not with each other; their given order is kept.
        if (ids.contains(message.id)
            || (!window.isEmpty() && !storedBefore(message, *window.first()))
            || indexOfMessage(window, message.id) >= 0)
            continue;
        ids.insert(message.id);
        merged.emplace_back(message);
    }
    if (merged.empty())
        return;
    for (const MessageRef &message : window)
        merged.push_back(message);
    // `window` refers to this same list, so it is replaced only after its messages have been
    // copied into `merged`.
    conversation.messages = MessageList::fromRange(merged);
}

} // namespace

std::optional<AppState> LoadMessagesReducer::reduce() const
{
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    // A load that arrives when the chat already has a conversation must not overwrite it, since
    // that one may hold newer messages or edits.
    if (state().conversations.contains(*chatId))
        return state();
    return withConversation(state(), *chatId,
                            ConversationState { 1, toMessageList(messages),
                                                toMessageList(pinnedMessages), olderInDatabase });
}

std::optional<AppState> AddMessageReducer::reduce() const
{
    const MessageRef ref(message);
    const QString &chatId = ref->chatId;
    const ConversationState *conversation = state().conversations.find(chatId);
    // A chat without a conversation gets one here, with this message alone, one page and no pins.
    // `olderInDatabase` is not given and takes its default.
    if (!conversation)
        return withConversation(state(), chatId, ConversationState { 1, MessageList { ref }, {} });
    // The copy shown may already hold later read ticks or an edit.
    if (indexOfMessage(conversation->messages, ref->id) >= 0)
        return std::nullopt;
    ConversationState next = *conversation;
    next.messages.append(ref);
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> AddMessagesReducer::reduce() const
{
    // The loop reads from and writes to `next`, so a chat listed twice builds on the result of its
    // first entry.
    AppState next = state();
    for (const auto &[chatId, chatMessages] : messages) {
        const MessageList given = toMessageList(chatMessages);
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation) {
            next.conversations.insert(chatId, ConversationState { 1, given, {} });
            continue;
        }
        ConversationState changed = *conversation;
        QSet<QString> ids;
        for (const MessageRef &message : given)
            ids.insert(message->id);
        // The old copies go before the new ones are appended, so no id ends up in the list twice:
        // a, b, c with b, d given becomes a, c, b, d.
        changed.messages.removeIf([&ids](const MessageRef &m) { return ids.contains(m->id); });
        for (const MessageRef &message : given)
            changed.messages.append(message);
        next.conversations.insert(chatId, std::move(changed));
    }
    return next;
}

std::optional<AppState> SentMessageReducer::reduce() const
{
    if (chatId.isEmpty() || pendingId.isEmpty() || serverId.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    const MessageList &messages = conversation->messages;
    const qsizetype pending = indexOfMessage(messages, pendingId);
    // Without the pending message there is nothing to rename, and the state comes back unchanged.
    if (pending < 0)
        return state();

    std::vector<MessageRef> result;
    // One place more than the window holds, because the sent copy and the pending original are
    // both in `result` for a while.
    result.reserve(std::size_t(messages.size()) + 1);
    QSet<QString> ids;
    // The first message to bring an id wins. If the server's copy stands before the pending
    // message, the sent copy is refused here; if it stands after, the server's copy is refused.
    auto add = [&](const MessageRef &message) {
        if (ids.contains(message->id))
            return;
        ids.insert(message->id);
        result.push_back(message);
    };
    qsizetype index = 0;
    for (const MessageRef &message : messages) {
        if (index == pending) {
            // The sent message is a copy of the pending one, so its content and other fields carry
            // over. For a, p1, s9 with p1 becoming s9, the loop yields a, s9, p1: the sent copy
            // comes in before its original, and the later s9 is refused.
            MessageState sent = *message;
            sent.id = serverId;
            sent.status = MessageStatus::SENT;
            sent.createDate = createDate;
            add(MessageRef(std::move(sent)));
        }
        add(message);
        ++index;
    }
    // The loop also added the pending original after its sent copy. Dropping it here leaves a, s9
    // in the example above, with the sent message in the old position.
    std::erase_if(result, [this](const MessageRef &m) { return m->id == pendingId; });
    ConversationState next = *conversation;
    next.messages = MessageList::fromRange(result);
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> EditMessageReducer::reduce() const
{
    if (chatId.isEmpty() || messageId.isEmpty() || content.isEmpty())
        return std::nullopt;
    // Passing true also reaches the pinned set, so an edit shows there even when the message is
    // older than the window. Empty content is turned away above and cannot blank a message.
    return changeMessage(state(), chatId, messageId, true, [this](MessageState message) {
        message.content = content;
        message.isEdited = true;
        return message;
    });
}

std::optional<AppState> DeliveryProtocolReducer::reduce() const
{
    if (ids.isEmpty() || chatId.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    for (const QString &id : ids) {
        const qsizetype index = indexOfMessage(next.messages, id);
        if (index < 0)
            continue;
        const MessageRef &present = next.messages.at(index);
        // The comparison uses the numeric values of MessageStatus, so its enumerators must stay in
        // rising order of progress. A report that arrives late, say value 1 for a message already
        // at 2, changes nothing. An equal status is skipped too.
        if (int(status) > int(present->status))
            next.messages.set(index, MessageRef(present->upgradeStatus(status)));
    }
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> UpdateMessageMetadataReducer::reduce() const
{
    if (chatId.isEmpty() || messageId.isEmpty())
        return std::nullopt;
    return changeMessage(state(), chatId, messageId, true, [this](MessageState message) {
        // The merge goes one level deep: {"a":1,"b":{"x":1}} with {"b":{"y":2}} gives
        // {"a":1,"b":{"y":2}}, so a nested object is replaced as a whole. If the given metadata is
        // not an object, no key changes and the present metadata is only encoded again.
        Json merged = message.decodedMetadata();
        if (metadata.is_object()) {
            for (auto it = metadata.begin(); it != metadata.end(); ++it)
                merged[it.key()] = it.value();
        }
        message.metadata = encode(merged);
        return message;
    });
}

std::optional<AppState> UpdateMessageFilesReducer::reduce() const
{
    if (chatId.isEmpty() || messageId.isEmpty())
        return std::nullopt;
    // Passing false limits the change to the window: the pinned set is not touched, and a message
    // found only there leaves the state unchanged.
    return changeMessage(state(), chatId, messageId, false, [this](MessageState message) {
        Json metadata = message.decodedMetadata();
        metadata["mediaFiles"] = json::write(files);
        metadata.erase("uploading");
        metadata.erase("uploaded");
        message.metadata = encode(metadata);
        return message;
    });
}

std::optional<AppState> UpdateMessagesPinReducer::reduce() const
{
    if (chatId.isEmpty() || ids.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    // A working copy in a vector, where entries can be added, erased and sorted before the list is
    // rebuilt once at the end.
    std::vector<MessageRef> pinned(next.pinnedMessages.begin(), next.pinnedMessages.end());
    for (const QString &id : ids) {
        const qsizetype index = indexOfMessage(next.messages, id);
        std::optional<MessageRef> toggledRef;
        if (index >= 0) {
            // The flag is flipped on a copy, and the same MessageRef then serves the window and,
            // when newly pinned, the pinned set.
            MessageState toggled = *next.messages.at(index);
            toggled.isPinned = !toggled.isPinned;
            toggledRef.emplace(std::move(toggled));
            next.messages.set(index, *toggledRef);
        } else {
            // Older than the window: only the pinned set shows it.
            const auto given = std::find_if(messages.begin(), messages.end(),
                                            [&id](const MessageState &m) { return m.id == id; });
            // An id that is neither in the window nor among the given rows is skipped, even if the
            // pinned set holds it.
            if (given == messages.end())
                continue;
            toggledRef.emplace(*given);
        }
        const MessageRef &ref = *toggledRef;
        // Presence in the set decides between adding and removing, not the `isPinned` flag, so the
        // two must agree beforehand. An id listed twice is toggled twice, and a message in the
        // window ends as it began.
        const auto present = std::find_if(pinned.begin(), pinned.end(),
                                          [&id](const MessageRef &m) { return m->id == id; });
        if (present != pinned.end())
            pinned.erase(present);
        else
            pinned.push_back(ref);
    }
    // New pins were added at the end, whatever their age, so the order has to be restored. The
    // stable sort keeps messages that compare as equal in their present order.
    std::stable_sort(pinned.begin(), pinned.end(),
                     [](const MessageRef &a, const MessageRef &b) { return a->compareTo(*b) < 0; });
    next.pinnedMessages = MessageList::fromRange(pinned);
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> DeleteMessagesReducer::reduce() const
{
    if (chatId.isEmpty() || ids.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    removeMessages(next, ids);
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> DeleteMessagesByChatIdsReducer::reduce() const
{
    AppState next = state();
    for (const QString &chatId : chatIds) {
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation)
            continue;
        // The entry is copied and emptied rather than removed, so the chat still counts as loaded
        // and LoadMessagesReducer will not fill it again.
        ConversationState emptied = *conversation;
        emptied.messages.clear();
        emptied.pinnedMessages.clear();
        emptied.olderInDatabase = false;
        next.conversations.insert(chatId, std::move(emptied));
    }
    return next;
}

std::optional<AppState> DeleteMessagesByChatsReducer::reduce() const
{
    if (messages.isEmpty())
        return std::nullopt;
    AppState next = state();
    bool changed = false;
    for (const auto &[chatId, ids] : messages) {
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation)
            continue;
        // Set for a loaded chat even when none of its ids match; the result is none only if not
        // one of the listed chats is loaded.
        changed = true;
        ConversationState pruned = *conversation;
        removeMessages(pruned, ids);
        next.conversations.insert(chatId, std::move(pruned));

        const auto contact = next.contactList.findById(chatId);
        // The checks run from the outside in, as the contact, its last message and that message's
        // id may each be absent. The contact is looked at only for loaded chats.
        if (contact && (*contact)->lastMsg && (*contact)->lastMsg->id
            && ids.contains(*(*contact)->lastMsg->id)) {
            ContactState cleared = **contact;
            // An empty LastMessageState is assigned, so the contact keeps a last message that
            // holds no data instead of having none.
            cleared.lastMsg = LastMessageState();
            next.contactList.replaceContact(ContactRef(std::move(cleared)));
        }
    }
    if (!changed)
        return std::nullopt;
    return next;
}

std::optional<AppState> AddPageReducer::reduce() const
{
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    // The page count goes up by one even when no older messages were given or all of them were
    // left out.
    prependOlder(next, olderMessages, olderInDatabase);
    return withConversation(state(), chatId, next.withPagesCount(next.pagesCount + 1));
}

std::optional<AppState> LoadHistoryToMessageReducer::reduce() const
{
    const auto &selected = contactList().selectedContact;
    if (!selected)
        return std::nullopt;
    const QString chatId = (*selected)->serverId;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    // The older messages must go in first, because the page of the message is then worked out on
    // the extended window.
    prependOlder(next, olderMessages, olderInDatabase);
    return withConversation(state(), chatId,
                            next.withPagesCount(next.retrievePageOfMessage(message)));
}

std::optional<AppState> SetDraftsReducer::reduce() const
{
    AppState next = state();
    next.drafts = drafts;
    return next;
}

std::optional<AppState> UpdateDraftReducer::reduce() const
{
    AppState next = state();
    // A chat without a draft gets an entry here even when no text is given. The chat need not be
    // loaded, as drafts are kept apart from the conversations.
    DraftState draft;
    if (const DraftState *present = next.drafts.find(chatId))
        draft = *present;
    if (text)
        draft.text = text;
    next.drafts.insert(chatId, std::move(draft));
    return next;
}

} // namespace vx
