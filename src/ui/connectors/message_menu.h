#pragma once

#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"
#include "redux/state/user_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

// Everything a message's menu, its hover buttons, the selection toolbar and the composer's
// select-mode buttons can offer.
enum class MessageAction {
    CopySelectedText,
    Edit,
    Reply,
    Copy,
    SelectText,
    Forward,
    Pin,
    Unpin,
    SaveAs,
    Remove,
    CancelSending,
    Select,
    GoToMessage,
};

struct MessageActionEntry
{
    MessageAction action;
    QString icon;
    QString title;
    bool operator==(const MessageActionEntry &) const = default;
};

// The icon and title of an action; `large` gives the 24 px icons of the hover buttons.
MessageActionEntry messageActionEntry(MessageAction action, bool large = false);

// What the menus read besides the messages.
struct MessageMenuContext
{
    QString ownId;
    // The user may write in the chat (member, not blocked).
    bool canSend = true;
    // Text the user selected inside a bubble.
    QString selectedText;
};

// Types whose messages are never edited.
bool isEditableType(std::optional<MessageType> type);
// Content not empty and the actual type is no sticker.
bool hasTextContent(const MessageState &message);
bool isSticker(const MessageState &message);
bool isCall(const MessageState &message);

// The menu of one message when fewer than two are selected.
QList<MessageAction> oneMessageActions(const MessageState &message,
                                       const MessageMenuContext &context);
// The selection toolbar's entries, and the context menu's while several are selected: the
// messages acted on are `messages`, or `current` alone when it is given and fewer than two are.
// Reply and Edit need a chat the user may write in, as there is no composer otherwise.
QList<MessageAction> toolbarActions(const QList<MessageState> &messages,
                                    const MessageMenuContext &context,
                                    const std::optional<MessageState> &current = std::nullopt);
// The first group of a message's context menu, for the current selection.
QList<MessageAction> messagesActions(const MessageState &message,
                                     const QList<MessageState> &selected,
                                     const MessageMenuContext &context);
// The second group: "Select" unless the message is pending, a service line, or already among
// two or more selected.
QList<MessageAction> extendedActions(const MessageState &message,
                                     const QList<MessageState> &selected);
// The hover buttons: none while a selection exists; Edit for an own editable message, then Reply.
QList<MessageAction> hoverActions(const MessageState &message, const QList<MessageState> &selected,
                                  const MessageMenuContext &context);
// The composer's buttons in select mode, after the count: none outside select mode.
QList<MessageAction> composerSelectActions(const QList<MessageState> &selected, bool selectMode,
                                           const QString &ownId);

// The text Copy puts on the clipboard for whole messages: one message's plain text; several as
// blocks "alias: date\ntext", oldest first, joined by an empty line. `language` picks the text of
// a localized service message.
QString buildClipContent(const QList<MessageState> &messages, const ContactListState &contacts,
                         const UserState &user, const QString &language = QStringLiteral("en"));

} // namespace vx
