/*
 * Ties the conversation's message selection, composer, pinned bar and pinned list together by
 * signals, and hands them the current view model. A connection carries only an id or a message,
 * and the handlers look up the rest when they run. connectSelection must come before
 * followSelection, which uses the selection without checking that it exists.
 */
#include "ui/connectors/chat_connectors.h"

namespace vx {

namespace {

std::optional<MessageState> findIn(const MessageList &list, const QString &id)
{
    const qsizetype at = indexOfMessage(list, id);
    if (at < 0)
        return std::nullopt;
    return *list[at];
}

} // namespace

void ConversationConnector::connectSelection(std::shared_ptr<MessageSelectionActions> actions)
{
    // The pointer is kept here as well as moved into the selection, because the unpin handler
    // below calls the actions itself.
    _selectionActions = actions;
    _selection = std::make_unique<MessageSelection>(std::move(actions));
    // Reads the view model at each call, so it sees the current lists. A pinned message that is
    // not among the shown ones is still found by the second search.
    _selection->setLookup([this](const QString &id) -> std::optional<MessageState> {
        if (std::optional<MessageState> shown = findIn(viewModel().messages, id))
            return shown;
        return findIn(viewModel().pinnedMessages, id);
    });
    connect(_selection.get(), &MessageSelection::replyRequested, this, [this](const QString &id) {
        if (_composer)
            _composer->startReply(id);
    });
    connect(_selection.get(), &MessageSelection::editRequested, this, [this](const QString &id) {
        if (_composer)
            _composer->startEdit(id);
    });
    connect(_selection.get(), &MessageSelection::partReplyRequested, this,
            [this](const MessageState &quoted) {
                if (_composer)
                    _composer->startReplyTo(quoted);
            });
    connect(&_pinnedBar, &PinnedMessagesBar::goToMessage, this,
            [this](const QString &id) { goToMessageId(id, 0.5); });
    connect(&_pinnedList, &PinnedMessagesList::unpinRequested, this, [this](const QString &id) {
        // The list sends only an id; a message that has meanwhile left the pinned list is ignored.
        const std::optional<MessageState> message = findIn(viewModel().pinnedMessages, id);
        if (!message)
            return;
        _pinnedBar.unpinned(id);
        _selectionActions->togglePin({ *message });
    });
    connect(&_pinnedList, &PinnedMessagesList::goToRequested, this,
            [this](const QString &id) { _pinnedBar.goToFromList(id); });
}

void ConversationConnector::followSelection()
{
    const ConversationViewModel &model = viewModel();
    // A missing language setting falls back to "en".
    const QString language = model.settings.getValue<QString>(QStringLiteral("language"))
                                 .value_or(QStringLiteral("en"));
    _selection->setChat(chatId(), { .ownId = model.user.serverId, .canSend = canSend() },
                        model.contactList, model.user);
    _pinnedBar.setPinned(model.pinnedMessages, language);
    _pinnedList.setPinned(model.pinnedMessages, model.contactList, model.user);
}

} // namespace vx
