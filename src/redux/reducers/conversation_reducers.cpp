#include "redux/reducers/conversation_reducers.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace vx {

namespace {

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
// pinned and `alsoPinned`, in the pinned set. None when the chat is not loaded.
template<typename Change>
std::optional<AppState> changeMessage(const AppState &state, const QString &chatId,
                                      const QString &messageId, bool alsoPinned, Change &&change)
{
    const ConversationState *conversation = state.conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    const qsizetype index = indexOfMessage(conversation->messages, messageId);
    if (index < 0)
        return state;
    ConversationState next = *conversation;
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

} // namespace

LoadMessagesReducer::LoadMessagesReducer(std::optional<QString> chatId,
                                         QList<MessageState> messages,
                                         QList<MessageState> pinnedMessages)
    : _chatId(std::move(chatId))
    , _messages(toMessageList(messages))
    , _pinned(toMessageList(pinnedMessages))
{
}

std::optional<AppState> LoadMessagesReducer::reduce()
{
    if (!_chatId || _chatId->isEmpty())
        return std::nullopt;
    if (state().conversations.contains(*_chatId))
        return state();
    return withConversation(state(), *_chatId, ConversationState { 1, _messages, _pinned });
}

std::optional<AppState> AddMessageReducer::reduce()
{
    const QString &chatId = _message->chatId;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return withConversation(state(), chatId,
                                ConversationState { 1, MessageList { _message }, {} });
    ConversationState next = *conversation;
    if (!replaceMessage(next.messages, _message))
        next.messages.append(_message);
    return withConversation(state(), chatId, std::move(next));
}

std::optional<AppState> AddMessagesReducer::reduce()
{
    AppState next = state();
    for (const auto &[chatId, messages] : _messages) {
        const MessageList given = toMessageList(messages);
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation) {
            next.conversations.insert(chatId, ConversationState { 1, given, {} });
            continue;
        }
        ConversationState changed = *conversation;
        QSet<QString> ids;
        for (const MessageRef &message : given)
            ids.insert(message->id);
        changed.messages.removeIf([&ids](const MessageRef &m) { return ids.contains(m->id); });
        for (const MessageRef &message : given)
            changed.messages.append(message);
        next.conversations.insert(chatId, std::move(changed));
    }
    return next;
}

std::optional<AppState> SentMessageReducer::reduce()
{
    if (_chatId.isEmpty() || _pendingId.isEmpty() || _serverId.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(_chatId);
    if (!conversation)
        return std::nullopt;
    const MessageList &messages = conversation->messages;
    const qsizetype pending = indexOfMessage(messages, _pendingId);
    if (pending < 0)
        return state();

    std::vector<MessageRef> result;
    result.reserve(std::size_t(messages.size()) + 1);
    QSet<QString> ids;
    auto add = [&](const MessageRef &message) {
        if (ids.contains(message->id))
            return;
        ids.insert(message->id);
        result.push_back(message);
    };
    qsizetype index = 0;
    for (const MessageRef &message : messages) {
        if (index == pending) {
            MessageState sent = *message;
            sent.id = _serverId;
            sent.status = MessageStatus::SENT;
            sent.createDate = _createDate;
            add(MessageRef(std::move(sent)));
        }
        add(message);
        ++index;
    }
    std::erase_if(result, [this](const MessageRef &m) { return m->id == _pendingId; });
    ConversationState next = *conversation;
    next.messages = MessageList::fromRange(result);
    return withConversation(state(), _chatId, std::move(next));
}

std::optional<AppState> EditMessageReducer::reduce()
{
    if (_chatId.isEmpty() || _messageId.isEmpty() || _content.isEmpty())
        return std::nullopt;
    return changeMessage(state(), _chatId, _messageId, true, [this](MessageState message) {
        message.content = _content;
        message.isEdited = true;
        return message;
    });
}

std::optional<AppState> DeliveryProtocolReducer::reduce()
{
    if (_ids.isEmpty() || _chatId.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(_chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    for (const QString &id : _ids) {
        const qsizetype index = indexOfMessage(next.messages, id);
        if (index < 0)
            continue;
        const MessageRef &present = next.messages.at(index);
        if (int(_status) > int(present->status))
            next.messages.set(index, MessageRef(present->upgradeStatus(_status)));
    }
    return withConversation(state(), _chatId, std::move(next));
}

std::optional<AppState> UpdateMessageMetadataReducer::reduce()
{
    if (_chatId.isEmpty() || _messageId.isEmpty())
        return std::nullopt;
    return changeMessage(state(), _chatId, _messageId, true, [this](MessageState message) {
        Json metadata = message.decodedMetadata();
        if (_metadata.is_object()) {
            for (auto it = _metadata.begin(); it != _metadata.end(); ++it)
                metadata[it.key()] = it.value();
        }
        message.metadata = encode(metadata);
        return message;
    });
}

std::optional<AppState> UpdateMessageFilesReducer::reduce()
{
    if (_chatId.isEmpty() || _messageId.isEmpty())
        return std::nullopt;
    return changeMessage(state(), _chatId, _messageId, false, [this](MessageState message) {
        Json metadata = message.decodedMetadata();
        metadata["mediaFiles"] = json::write(_files);
        metadata.erase("uploading");
        metadata.erase("uploaded");
        message.metadata = encode(metadata);
        return message;
    });
}

std::optional<AppState> UpdateMessagesPinReducer::reduce()
{
    if (_chatId.isEmpty() || _ids.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(_chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    std::vector<MessageRef> pinned(next.pinnedMessages.begin(), next.pinnedMessages.end());
    for (const QString &id : _ids) {
        const qsizetype index = indexOfMessage(next.messages, id);
        if (index < 0)
            continue;
        MessageState toggled = *next.messages.at(index);
        toggled.isPinned = !toggled.isPinned;
        const MessageRef ref(std::move(toggled));
        next.messages.set(index, ref);
        const auto present = std::find_if(pinned.begin(), pinned.end(),
                                          [&id](const MessageRef &m) { return m->id == id; });
        if (present != pinned.end())
            pinned.erase(present);
        else
            pinned.push_back(ref);
    }
    std::stable_sort(pinned.begin(), pinned.end(),
                     [](const MessageRef &a, const MessageRef &b) { return a->compareTo(*b) < 0; });
    next.pinnedMessages = MessageList::fromRange(pinned);
    return withConversation(state(), _chatId, std::move(next));
}

std::optional<AppState> DeleteMessagesReducer::reduce()
{
    if (_chatId.isEmpty() || _ids.isEmpty())
        return std::nullopt;
    const ConversationState *conversation = state().conversations.find(_chatId);
    if (!conversation)
        return std::nullopt;
    ConversationState next = *conversation;
    removeMessages(next, _ids);
    return withConversation(state(), _chatId, std::move(next));
}

std::optional<AppState> DeleteMessagesByChatIdsReducer::reduce()
{
    AppState next = state();
    for (const QString &chatId : _chatIds) {
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation)
            continue;
        ConversationState emptied = *conversation;
        emptied.messages.clear();
        emptied.pinnedMessages.clear();
        next.conversations.insert(chatId, std::move(emptied));
    }
    return next;
}

std::optional<AppState> DeleteMessagesByChatsReducer::reduce()
{
    if (_messages.isEmpty())
        return std::nullopt;
    AppState next = state();
    bool changed = false;
    for (const auto &[chatId, ids] : _messages) {
        const ConversationState *conversation = next.conversations.find(chatId);
        if (!conversation)
            continue;
        changed = true;
        ConversationState pruned = *conversation;
        removeMessages(pruned, ids);
        next.conversations.insert(chatId, std::move(pruned));

        const auto contact = next.contactList.findById(chatId);
        if (contact && (*contact)->lastMsg && (*contact)->lastMsg->id
            && ids.contains(*(*contact)->lastMsg->id)) {
            ContactState cleared = **contact;
            cleared.lastMsg = LastMessageState();
            next.contactList.replaceContact(ContactRef(std::move(cleared)));
        }
    }
    if (!changed)
        return std::nullopt;
    return next;
}

std::optional<AppState> AddPageReducer::reduce()
{
    const ConversationState *conversation = state().conversations.find(_chatId);
    if (!conversation)
        return std::nullopt;
    return withConversation(state(), _chatId,
                            conversation->withPagesCount(conversation->pagesCount + 1));
}

std::optional<AppState> LoadHistoryToMessageReducer::reduce()
{
    const auto &selected = contactList().selectedContact;
    if (!selected)
        return std::nullopt;
    const QString chatId = (*selected)->serverId;
    const ConversationState *conversation = state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    return withConversation(
        state(), chatId,
        conversation->withPagesCount(conversation->retrievePageOfMessage(_message)));
}

std::optional<AppState> SetDraftsReducer::reduce()
{
    AppState next = state();
    next.drafts = _drafts;
    return next;
}

std::optional<AppState> UpdateDraftReducer::reduce()
{
    AppState next = state();
    DraftState draft;
    if (const DraftState *present = next.drafts.find(_chatId))
        draft = *present;
    if (_text)
        draft.text = _text;
    next.drafts.insert(_chatId, std::move(draft));
    return next;
}

} // namespace vx
