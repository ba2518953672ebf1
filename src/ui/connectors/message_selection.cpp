/*
 * Keeps the list of messages the user is acting on and turns clicks and menu choices into work on
 * them. The tap methods fill the list with copies found through the lookup, the entry methods turn
 * the action tables into lists for QML, and run() receives the chosen action back as a number.
 * Changes to the list go through setSelection(), which raises the revision and emits changed().
 * For most actions run() copies what it needs, clears the selection, then calls the actions object
 * or emits a request signal. setLookup() has to come first, as no message is found without it.
 */
#include "ui/connectors/message_selection.h"

#include "format/text_utils.h"
#include "l10n/s.h"

#include <algorithm>

namespace vx {

// The action travels as an int, and run() casts the same number back to a MessageAction.
QVariantList entriesToVariant(const QList<MessageAction> &actions, bool large)
{
    QVariantList entries;
    for (MessageAction action : actions) {
        const MessageActionEntry entry = messageActionEntry(action, large);
        entries << QVariantMap { { QStringLiteral("action"), int(action) },
                                 { QStringLiteral("icon"), entry.icon },
                                 { QStringLiteral("title"), entry.title } };
    }
    return entries;
}

MessageSelection::MessageSelection(std::shared_ptr<MessageSelectionActions> actions,
                                   QObject *parent)
    : QObject(parent)
    , _actions(std::move(actions))
{
}

void MessageSelection::setChat(const QString &chatId, const MessageMenuContext &context,
                               const ContactListState &contacts, const UserState &user)
{
    // Compared here because _chatId is overwritten just below.
    const bool otherChat = chatId != _chatId;
    const QString selectedText = _context.selectedText;
    _chatId = chatId;
    _context = context;
    // The selected text is owned by this object, so the value in the incoming context is ignored:
    // the current text survives an update of the same chat and is dropped when the chat changes.
    _context.selectedText = otherChat ? QString() : selectedText;
    _contacts = contacts;
    _user = user;
    if (otherChat) {
        clear();
        return;
    }
    // Selected messages follow their edits and pins; those deleted meanwhile leave.
    QList<MessageState> fresh;
    for (const MessageState &m : _selected)
        if (const std::optional<MessageState> now = find(m.id))
            fresh << *now;
    // Passing the old mode is enough, since setSelection() ends it when no message is left.
    // changed() is emitted even if the messages are the same, so views also pick up the new
    // context.
    setSelection(std::move(fresh), _selectionMode);
}

std::optional<MessageState> MessageSelection::find(const QString &id) const
{
    return _lookup ? _lookup(id) : std::nullopt;
}

// The one place that writes the selection. Select mode never holds with an empty list: toggling
// off the last message passes true here, yet the mode becomes false.
void MessageSelection::setSelection(QList<MessageState> selected, bool mode)
{
    _selected = std::move(selected);
    _selectionMode = mode && !_selected.isEmpty();
    ++_revision;
    Q_EMIT changed();
}

void MessageSelection::clear()
{
    setSelection({}, false);
}

void MessageSelection::setSelectedText(const QString &text)
{
    // An equal text raises no signal, so a view that writes back the value it has just read does
    // not start another round.
    if (text == _context.selectedText)
        return;
    _context.selectedText = text;
    ++_revision;
    Q_EMIT changed();
}

bool MessageSelection::isSelected(const QString &id) const
{
    return std::any_of(_selected.begin(), _selected.end(),
                       [&id](const MessageState &m) { return m.id == id; });
}

bool MessageSelection::hasMenu(const QString &id) const
{
    const std::optional<MessageState> message = find(id);
    // A message without a type passes too, as an empty optional differs from SERVICE.
    return message && message->type != MessageType::SERVICE;
}

void MessageSelection::toggle(const QString &id)
{
    const std::optional<MessageState> message = find(id);
    if (!message)
        return;
    QList<MessageState> next = _selected;
    const auto at = std::find_if(next.begin(), next.end(),
                                 [&id](const MessageState &m) { return m.id == id; });
    if (at != next.end())
        next.erase(at);
    else
        next << *message;
    // Passing true also turns a menu's one-message selection into select mode once a second
    // message joins it.
    setSelection(std::move(next), true);
}

bool MessageSelection::primaryTap(const QString &id)
{
    const std::optional<MessageState> message = find(id);
    if (!message || message->type == MessageType::SERVICE)
        return false;
    // Tests the list and not the mode, so a click while a menu's message is selected toggles as
    // well.
    if (_selected.isEmpty())
        return true;
    // A pending message can be selected through its menu but does not mix with others. With
    // pending P selected, a click on a sent A clears the list and leaves A alone in select mode; a
    // click on P only clears it.
    if (_selected.first().status == MessageStatus::PENDING)
        clear();
    if (message->status != MessageStatus::PENDING)
        toggle(id);
    return false;
}

bool MessageSelection::secondaryTap(const QString &id)
{
    const std::optional<MessageState> message = find(id);
    if (!message || message->type == MessageType::SERVICE)
        return false;
    // Mode false marks a selection that lasts only as long as the menu, which menuClosed() relies
    // on. An existing selection is left alone, even if this message is not in it.
    if (_selected.isEmpty())
        setSelection({ *message }, false);
    return true;
}

void MessageSelection::menuClosed()
{
    if (!_selectionMode && !_selected.isEmpty())
        clear();
}

QList<MessageAction> MessageSelection::toolbar() const
{
    return toolbarActions(_selected, _context);
}

QVariantList MessageSelection::toolbarEntries() const
{
    return toolbarShown() ? entriesToVariant(toolbar()) : QVariantList();
}

QVariantList MessageSelection::menuOf(const QString &id) const
{
    const std::optional<MessageState> message = find(id);
    if (!message)
        return {};
    // Each section is wrapped in a QVariant, since appending a bare QVariantList would add its
    // entries one by one and lose the nesting. Empty sections are left out.
    QVariantList sections;
    const QVariantList first = entriesToVariant(messagesActions(*message, _selected, _context));
    const QVariantList second = entriesToVariant(extendedActions(*message, _selected));
    if (!first.isEmpty())
        sections << QVariant(first);
    if (!second.isEmpty())
        sections << QVariant(second);
    return sections;
}

QVariantList MessageSelection::hoverOf(const QString &id) const
{
    const std::optional<MessageState> message = find(id);
    if (!message || message->type == MessageType::SERVICE
        || message->status == MessageStatus::PENDING || !_context.canSend)
        return {};
    return entriesToVariant(hoverActions(*message, _selected, _context), true);
}

QVariantList MessageSelection::composerEntries() const
{
    return entriesToVariant(composerSelectActions(_selected, _selectionMode, _context.ownId));
}

// A message without files is deleted at once; one with files is deleted from here only if no
// upload was stopped. The resend is cancelled in both cases. Needs a non-null _actions, which
// run() has checked.
void MessageSelection::cancelSending(const MessageState &message)
{
    const bool hasFiles = message.type == MessageType::MEDIA || message.type == MessageType::FILE
        || message.type == MessageType::VOICE;
    if (!hasFiles || !_actions->stopUploading(message))
        _actions->deleteMessages({ message });
    _actions->cancelResend(message);
}

void MessageSelection::run(int action, const QString &messageId)
{
    if (!_actions)
        return;
    // Copied because clear() empties _selected before the action uses it; the selected text is
    // saved below for the same reason.
    const QList<MessageState> selected = _selected;
    const std::optional<MessageState> given = messageId.isEmpty() ? std::nullopt : find(messageId);
    // A message found by id wins over the first selected one, which is also the fallback for an
    // unknown id. Only the single-message actions read target; pin, remove, forward and copy work
    // on the selection.
    const std::optional<MessageState> target
        = given ? given : (selected.isEmpty() ? std::nullopt : std::optional(selected.first()));
    const QString text = _context.selectedText;
    switch (MessageAction(action)) {
    case MessageAction::Select:
        // With A selected by its menu, Select on A keeps the list and only turns the mode on;
        // given an unselected B, the list becomes A, B.
        if (given && !isSelected(given->id)) {
            QList<MessageState> next = selected;
            next << *given;
            setSelection(std::move(next), true);
        } else {
            setSelection(selected, true);
        }
        return;
    case MessageAction::GoToMessage:
        return;
    default:
        break;
    }
    // Select and GoToMessage have returned by now and keep the selection. For the others it goes
    // first, so slots of the signals below already find it empty.
    clear();
    setSelectedText(QString());
    switch (MessageAction(action)) {
    case MessageAction::Pin:
    case MessageAction::Unpin:
        if (!selected.isEmpty())
            _actions->togglePin(selected);
        break;
    case MessageAction::Remove:
        if (!selected.isEmpty())
            _actions->deleteMessages(selected);
        break;
    case MessageAction::Forward:
        if (!selected.isEmpty())
            _actions->forward(selected);
        break;
    case MessageAction::Copy:
    case MessageAction::CopySelectedText: {
        // Text marked by the user takes precedence over the content of the selected messages.
        const QString clip = !text.isEmpty() ? text : buildClipContent(selected, _contacts, _user);
        _actions->copyToClipboard(clip);
        break;
    }
    case MessageAction::Reply:
        if (target)
            Q_EMIT replyRequested(target->id);
        break;
    case MessageAction::Edit:
        if (target)
            Q_EMIT editRequested(target->id);
        break;
    case MessageAction::SelectText:
        // Not touched by clear(), because replyWithText() needs this message later, when the
        // selection is gone.
        _textSelected = target;
        if (target)
            Q_EMIT selectTextRequested(target->id, retrieveText(target->content, false));
        break;
    case MessageAction::SaveAs:
        if (target)
            _actions->saveAs(*target);
        break;
    case MessageAction::CancelSending:
        if (target)
            cancelSending(*target);
        break;
    case MessageAction::Select:
    case MessageAction::GoToMessage:
        break;
    }
}

bool MessageSelection::cancel()
{
    if (_selected.isEmpty())
        return false;
    clear();
    return true;
}

void MessageSelection::copyText(const QString &text)
{
    clear();
    if (!_actions)
        return;
    _actions->copyToClipboard(text);
    _actions->showToast(S::copyToClipboard());
}

void MessageSelection::shareText(const QString &text)
{
    clear();
    if (_actions)
        _actions->share(text);
}

MessageState MessageSelection::partOf(const MessageState &message, const QString &text)
{
    MessageState part = message;
    part.content = text;
    part.type = MessageType::TEXT;
    Json metadata = message.decodedMetadata();
    // The part is a plain text message, so these keys go; the remaining metadata, the id and the
    // sender stay those of the original.
    for (const char *key : { "mediaFiles", "mediaType", "replyType" })
        metadata.erase(key);
    part.metadata = QString::fromStdString(metadata.dump());
    return part;
}

void MessageSelection::replyWithText(const QString &text)
{
    clear();
    // _textSelected comes from an earlier SelectText in run(). The selection is cleared even when
    // no reply follows.
    if (!_textSelected || !_context.canSend || text.isEmpty())
        return;
    Q_EMIT partReplyRequested(partOf(*_textSelected, text));
}

} // namespace vx
