/*
 * Decides which actions a message or a selection offers in the menu, the hover buttons, the
 * toolbar and the composer, and builds the text that copying whole messages yields.
 * messagesActions switches between oneMessageActions and toolbarActions at two selected messages,
 * and extendedActions supplies a second group beside it. Special messages are sorted out by early
 * returns, and the rest of a list is built up from conditions on text, pin state, ownership and
 * the right to write. The functions only choose actions and carry none out; messageActionEntry
 * gives a chosen one its icon and title. No state is kept, so a list holds only for the messages
 * and context passed in.
 */
#include "ui/connectors/message_menu.h"

#include "format/date_utils.h"
#include "format/text_utils.h"
#include "l10n/s.h"
#include "ui/connectors/message_entries.h"

#include <algorithm>

namespace vx {

namespace {

bool anyOf(const QList<MessageState> &messages,
           const std::function<bool(const MessageState &)> &test)
{
    return std::any_of(messages.begin(), messages.end(), test);
}

// True for an empty list, and so is nonePinned; toolbarActions tests nonePinned first, so the
// order of its two tests settles that case.
bool allPinned(const QList<MessageState> &messages)
{
    return std::all_of(messages.begin(), messages.end(),
                       [](const MessageState &m) { return m.isPinned; });
}

bool nonePinned(const QList<MessageState> &messages)
{
    return std::none_of(messages.begin(), messages.end(),
                        [](const MessageState &m) { return m.isPinned; });
}

// A message without a sender is not own here, as an empty optional equals no id. Being own is not
// enough either: a forward or sticker the user sent fails the type test.
bool isOwnEditable(const MessageState &message, const QString &ownId)
{
    return message.sender == ownId && isEditableType(message.type);
}

bool canEditAlone(const QList<MessageState> &messages, const QString &ownId)
{
    return messages.size() == 1 && isOwnEditable(messages.first(), ownId);
}

// A missing key falls back to a null Json, which is no boolean, so the answer is false. A flag
// stored as a string or number counts as unset too.
bool isLocalized(const MessageState &message)
{
    const Json &flag = message.decodedMetadata().value("isLocalized", Json());
    return flag.is_boolean() && flag.get<bool>();
}

// Read as strictly as isLocalized, so a voice message without the flag counts as not expired and
// keeps its SaveAs entry in oneMessageActions.
bool voiceExpired(const MessageState &message)
{
    const Json &flag = message.decodedMetadata().value("isContentExpired", Json());
    return flag.is_boolean() && flag.get<bool>();
}

bool containsId(const QList<MessageState> &messages, const QString &id)
{
    return anyOf(messages, [&id](const MessageState &m) { return m.id == id; });
}

} // namespace

MessageActionEntry messageActionEntry(MessageAction action, bool large)
{
    // Reply gives reply_message_24 when `large` is set, else reply_message_20.
    const QString size = large ? QStringLiteral("_24") : QStringLiteral("_20");
    // There is no default, so a compiler that warns about unhandled enumerators names a new action
    // that lacks a case; until it has one it gets the empty icon and title below.
    switch (action) {
    case MessageAction::CopySelectedText:
        return { action, QStringLiteral("copy") + size, S::copySelectedText() };
    case MessageAction::Edit:
        return { action, QStringLiteral("edit") + size, S::editButton() };
    case MessageAction::Reply:
        return { action, QStringLiteral("reply_message") + size, S::quoteButton() };
    case MessageAction::Copy:
        return { action, QStringLiteral("copy") + size, S::copyButton() };
    case MessageAction::SelectText:
        return { action, QStringLiteral("select_text") + size, S::selectText() };
    case MessageAction::Forward:
        return { action, QStringLiteral("forward_message") + size, S::forwardButton() };
    case MessageAction::Pin:
        return { action, QStringLiteral("pin") + size, S::pinButton() };
    case MessageAction::Unpin:
        return { action, QStringLiteral("pin_crossed") + size, S::unpinButton() };
    case MessageAction::SaveAs:
        return { action, QStringLiteral("download") + size, S::saveAs() };
    case MessageAction::Remove:
        return { action, QStringLiteral("trash") + size, S::removeButton() };
    case MessageAction::CancelSending:
        return { action, QStringLiteral("cross") + size, S::cancelSending() };
    case MessageAction::Select:
        return { action, QStringLiteral("check_rounded") + size, S::selectButton() };
    case MessageAction::GoToMessage:
        return { action, QStringLiteral("eye") + size, S::goToMessage() };
    }
    return { action, {}, {} };
}

bool isEditableType(std::optional<MessageType> type)
{
    if (!type)
        return false;
    switch (*type) {
    case MessageType::FORWARD:
    case MessageType::EMOJI:
    case MessageType::STICKER:
    case MessageType::LINK_CHANNEL:
    case MessageType::LINK_CONTACT:
    // A call record or a service line has no text of the user's to change.
    case MessageType::CALL:
    case MessageType::SERVICE:
        return false;
    // Editing is refused by list: a message type added later counts as editable until it gets a
    // case above.
    default:
        return true;
    }
}

bool isSticker(const MessageState &message)
{
    return message.actualType() == MessageType::STICKER;
}

// Looks at the stored type, where isSticker asks actualType(); a message stored under another type
// is no call here, whatever actualType() gives.
bool isCall(const MessageState &message)
{
    return message.type == MessageType::CALL;
}

bool hasTextContent(const MessageState &message)
{
    // The sticker test is needed because a sticker may carry a non-empty content, a JSON record
    // and not text to copy.
    return message.content && !message.content->isEmpty() && !isSticker(message);
}

// Status and type narrow the menu before anything else. An own, unpinned, non-empty text message
// gives Reply, Copy, SelectText, Forward, Pin, Edit and Remove when the user may write, and Copy,
// SelectText, Forward and Pin when not.
QList<MessageAction> oneMessageActions(const MessageState &message,
                                       const MessageMenuContext &context)
{
    QList<MessageAction> actions;
    // Tested before the type, so a pending call gets CancelSending and not the entries of a call.
    if (message.status == MessageStatus::PENDING) {
        if (hasTextContent(message))
            actions << MessageAction::Copy << MessageAction::SelectText;
        actions << MessageAction::CancelSending;
        return actions;
    }
    if (message.type == MessageType::SERVICE)
        return actions;
    if (isCall(message)) {
        if (context.canSend)
            actions << MessageAction::Remove;
        return actions;
    }
    if (context.canSend)
        actions << MessageAction::Reply;
    if (hasTextContent(message))
        actions << MessageAction::Copy << MessageAction::SelectText;
    actions << MessageAction::Forward;
    actions << (message.isPinned ? MessageAction::Unpin : MessageAction::Pin);
    if (message.actualType() == MessageType::VOICE && !voiceExpired(message))
        actions << MessageAction::SaveAs;
    if (context.canSend && isOwnEditable(message, context.ownId))
        actions << MessageAction::Edit;
    if (context.canSend)
        actions << MessageAction::Remove;
    return actions;
}

// Two own text messages, one of them pinned, with no text selected give Copy, Forward and Remove:
// Edit, Reply and SelectText need a single message, and the mixed pin state rules out both Pin and
// Unpin.
QList<MessageAction> toolbarActions(const QList<MessageState> &messages,
                                    const MessageMenuContext &context,
                                    const std::optional<MessageState> &current)
{
    // With one message selected and another as `current`, it is `current` that is acted on. From
    // two on the selection wins and `current` goes unused.
    const QList<MessageState> actedOn
        = messages.size() >= 2 || !current ? messages : QList<MessageState> { *current };
    // A single call among several messages reduces the list to Remove, since the entries apply to
    // all messages acted on together.
    if (anyOf(actedOn, isCall))
        return { MessageAction::Remove };
    const bool sticker = anyOf(messages, isSticker);
    const bool textSelected = !context.selectedText.isEmpty();
    // Also guards the later actedOn.first(), which needs a list that is not empty.
    const bool one = actedOn.size() == 1;
    QList<MessageAction> actions;
    // CopySelectedText and the Copy further down exclude each other through textSelected, and a
    // sticker rules out both.
    if (textSelected && !sticker)
        actions << MessageAction::CopySelectedText;
    if (context.canSend && canEditAlone(actedOn, context.ownId))
        actions << MessageAction::Edit;
    if (context.canSend && one)
        actions << MessageAction::Reply;
    if (!textSelected && !sticker)
        actions << MessageAction::Copy;
    // A sticker's content is its record, no text to select.
    if (one && hasTextContent(actedOn.first()))
        actions << MessageAction::SelectText;
    actions << MessageAction::Forward;
    if (nonePinned(actedOn))
        actions << MessageAction::Pin;
    else if (allPinned(actedOn))
        actions << MessageAction::Unpin;
    actions << MessageAction::Remove;
    return actions;
}

QList<MessageAction> messagesActions(const MessageState &message,
                                     const QList<MessageState> &selected,
                                     const MessageMenuContext &context)
{
    // `message` is passed as `current`, but at this size toolbarActions works on the selection,
    // even when `message` is not part of it.
    if (selected.size() >= 2)
        return toolbarActions(selected, context, message);
    return oneMessageActions(message, context);
}

QList<MessageAction> extendedActions(const MessageState &message,
                                     const QList<MessageState> &selected)
{
    if (message.status == MessageStatus::PENDING || message.type == MessageType::SERVICE)
        return {};
    // A message outside a selection of two or more still gets Select, and so does one that is the
    // whole selection by itself.
    if (selected.size() >= 2 && containsId(selected, message.id))
        return {};
    return { MessageAction::Select };
}

QList<MessageAction> hoverActions(const MessageState &message, const QList<MessageState> &selected,
                                  const MessageMenuContext &context)
{
    if (!selected.isEmpty())
        return {};
    QList<MessageAction> actions;
    if (isOwnEditable(message, context.ownId))
        actions << MessageAction::Edit;
    actions << MessageAction::Reply;
    return actions;
}

// A single own text message gives Edit, Reply, Copy, Forward, Pin and Remove. Two messages with a
// sticker among them give Forward, Pin and Remove, and a call anywhere in the selection leaves
// only Remove.
QList<MessageAction> composerSelectActions(const QList<MessageState> &selected, bool selectMode,
                                           const QString &ownId)
{
    if (selected.isEmpty() || !selectMode)
        return {};
    const bool call = anyOf(selected, isCall);
    QList<MessageAction> actions;
    if (!call && canEditAlone(selected, ownId))
        actions << MessageAction::Edit;
    if (!call && selected.size() == 1)
        actions << MessageAction::Reply;
    if (!call && !anyOf(selected, isSticker))
        actions << MessageAction::Copy;
    if (!call)
        actions << MessageAction::Forward << MessageAction::Pin;
    actions << MessageAction::Remove;
    return actions;
}

QString buildClipContent(const QList<MessageState> &messages, const ContactListState &contacts,
                         const UserState &user, const QString &language)
{
    // Shared by the single message and the blocks, so `language` applies to a localized message in
    // both cases.
    const auto textOf = [&language](const MessageState &m) {
        return retrieveText(m.content, isLocalized(m), language);
    };
    // A single message is copied without the line of alias and date that heads each block below.
    if (messages.size() == 1)
        return textOf(messages.first());
    // Sorting a copy leaves the caller's list alone, and the stable sort keeps that list's order
    // for messages with equal times.
    QList<MessageState> sorted = messages;
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const MessageState &a, const MessageState &b) {
            // A message with neither time gets an invalid QDateTime, which compares less than a
            // valid one and so comes first.
            const QDateTime at = a.createDate.value_or(a.userTime.value_or(QDateTime()));
            const QDateTime bt = b.createDate.value_or(b.userTime.value_or(QDateTime()));
            return at < bt;
        });
    QStringList blocks;
    for (const MessageState &m : sorted) {
        // retrieveSender resolves the alias as the message list does: the open contact in a
        // one-to-one chat, otherwise the member found by id or a temporary contact.
        const QString alias
            = m.sender == user.serverId ? user.alias : retrieveSender(contacts, user, m).alias;
        // Without a time the date stays empty and the heading ends after the colon and space.
        const std::optional<QDateTime> at = m.createDate ? m.createDate : m.userTime;
        const QString date = at ? messagesDateFormat(*at) : QString();
        blocks << alias + QStringLiteral(": ") + date + QLatin1Char('\n') + textOf(m);
    }
    // An empty list gets here with no blocks and gives an empty text.
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace vx
