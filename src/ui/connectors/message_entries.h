#pragma once

#include "model/app_enums.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"
#include "redux/state/user_state.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace vx {

class Logger;

bool isMineShape(RenderShape shape);
bool hasAvatar(RenderShape shape);
// The widest a bubble may be: 0.75 of the width for the LONG shapes, else 0.66; a product over
// 560 gives 600.
double bubbleMaxWidth(RenderShape shape, double availableWidth);
// 45 (the avatar and its margin) for FOREIGN, and for MINE in the wide layout, so that the later
// rows of a run line up with the first.
double bubbleLeftMargin(RenderShape shape, double availableWidth);
// The right panel is wide past 900.
inline bool isWideLayout(double width)
{
    return width > 900;
}

// One row of the message list: a message, the day separator or the new-messages divider.
struct MessageEntry
{
    enum class Kind {
        Text,
        Service,
        // A separator or the divider, made by the list itself.
        Separator,
        // A message whose type has no view of its own yet: one row naming its type.
        Placeholder,
    };

    Kind kind = Kind::Text;
    // The message's id; "day:" and the date for a separator, "newMessages" for the divider.
    QString id;
    MessageRef message;
    // The separator's text.
    QString text;
    RenderShape shape = RenderShape::FOREIGN;
    // The author: the own user for own messages.
    QString senderId;
    QString senderAlias;
    quint32 senderColor = 0;
    std::optional<QString> senderAvatarId;

    bool isMine() const { return isMineShape(shape); }
    QString time() const;
    bool operator==(const MessageEntry &other) const = default;
};

struct MessageEntriesInput
{
    // Oldest first.
    MessageList messages;
    // The divider stands before this message (the oldest unread one), unless it is the first.
    std::optional<QString> dividerBeforeId;
    UserState user;
    ContactListState contactList;
    // The width of the right panel.
    double availableWidth = 0;
    bool showLargeEmoji = false;
    // "Today" for the separators' texts.
    QDateTime now;
};

// The oldest of the `unreadCount` newest messages when some but not all are unread.
std::optional<QString> firstUnreadId(const MessageList &messages, int unreadCount);

// The id the divider row has.
inline const QString kNewMessagesEntryId = QStringLiteral("newMessages");

// The rows of a chat, oldest first: the divider before the oldest unread message (when some but
// not all are unread), a separator before the first row of each day, and a row per message. A
// message whose type has no view (IMAGE, VIDEO, EDIT, none) is logged and left out, so that
// every row counted is a row shown.
std::vector<MessageEntry> buildMessageEntries(const MessageEntriesInput &input,
                                              Logger *logger = nullptr);

// The sender of a message as the list shows it: the own user for own messages and for messages
// without sender; the open chat in a one-to-one chat; else the member, or a temporary contact.
ContactState retrieveSender(const ContactListState &contactList, const UserState &user,
                            const MessageState &message);

// The alias of the author of a quoted or forwarded message: "" for none, the own alias, the
// contact's alias, else the id itself.
QString authorAlias(const ContactListState &contactList, const UserState &user,
                    const std::optional<QString> &authorId);

// The text of a message as a bubble draws it: a line break that ends a line (before another
// break or at the end) is followed by a narrow no-break space, so that empty lines keep their
// height.
QString bubbleText(const QString &content);

} // namespace vx
