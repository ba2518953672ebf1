/*
 * Turns the messages of a chat into the flat sequence of rows its list shows: messages, day
 * separators and the new-messages divider. buildMessageEntries does this in passes: the messages
 * first, then the divider, then the separators, and last the shape and author of each message,
 * because a run of messages from one sender is broken by whatever row ends up between them. The
 * smaller functions work on single rows, giving widths, margins, times, aliases and bubble text
 * from a shape or a message. Apart from one compiled pattern nothing outlives a call, so a build
 * starts from its input alone.
 */
#include "ui/connectors/message_entries.h"

#include "format/date_utils.h"
#include "l10n/s.h"
#include "mappers/enum_table.h"
#include "model/contact_color.h"
#include "system/logger.h"

#include <QHash>
#include <QRegularExpression>

namespace vx {

namespace {

const QString kDayPrefix = QStringLiteral("day:");

// buildClipContent prefers createDate over userTime in the same way, so the copied date and the
// listed time stem from the same field.
std::optional<QDateTime> timeOf(const MessageState &message)
{
    if (message.createDate)
        return message.createDate;
    return message.userTime;
}

// The day is taken in local time: a message of 23:30 UTC belongs to the next day for a user at
// UTC+2. A missing and an invalid time both give no day, so neighbouring rows of either sort share
// one separator.
std::optional<QDate> dayOf(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return std::nullopt;
    return time->toLocalTime().date();
}

// The list's own rows before they are drawn: a message or a separator with its time.
struct Preprocessed
{
    // Set on message rows only; the last pass tests `separator` before it reads this.
    MessageRef message;
    bool separator = false;
    QString id;
    QString text;
    std::optional<QDateTime> time;
};

// `drawn` tells a type that is left out from one shown as a placeholder, since both return
// Placeholder. A type not listed here falls to the default and gets a row.
MessageEntry::Kind kindOf(MessageType type, bool showLargeEmoji, bool *drawn)
{
    *drawn = true;
    switch (type) {
    case MessageType::TEXT:
    case MessageType::QUOTE:
        return MessageEntry::Kind::Text;
    case MessageType::EMOJI:
        return showLargeEmoji ? MessageEntry::Kind::Placeholder : MessageEntry::Kind::Text;
    case MessageType::SERVICE:
        return MessageEntry::Kind::Service;
    case MessageType::IMAGE:
    case MessageType::VIDEO:
    case MessageType::EDIT:
        *drawn = false;
        return MessageEntry::Kind::Placeholder;
    default:
        return MessageEntry::Kind::Placeholder;
    }
}

} // namespace

bool isMineShape(RenderShape shape)
{
    return shape == RenderShape::MINE || shape == RenderShape::MINE_LONG
        || shape == RenderShape::MINE_WITH_AVATAR;
}

bool hasAvatar(RenderShape shape)
{
    return shape == RenderShape::MINE_WITH_AVATAR || shape == RenderShape::FOREIGN_WITH_AVATAR;
}

double bubbleMaxWidth(RenderShape shape, double availableWidth)
{
    const bool isLong = shape == RenderShape::MINE_LONG || shape == RenderShape::FOREIGN_LONG;
    // At a width of 760 a LONG shape comes to 570, past 560, and so gets 600, while the others get
    // 501.6.
    const double width = availableWidth * (isLong ? 0.75 : 0.66);
    return width > 560 ? 600 : width;
}

double bubbleLeftMargin(RenderShape shape, double availableWidth)
{
    if (shape == RenderShape::FOREIGN)
        return 45;
    // In the narrow layout buildMessageEntries gives own messages no avatar shape, so there is no
    // first row to line up with.
    if (shape == RenderShape::MINE && isWideLayout(availableWidth))
        return 45;
    return 0;
}

std::optional<QString> firstUnreadId(const MessageList &messages, int unreadCount)
{
    const qsizetype count = messages.size();
    // Both ends matter: 0 unread would index one past the last message, and with everything unread
    // there is no read part to divide off. With 10 messages and 3 unread the result is the one at
    // index 7.
    if (unreadCount <= 0 || unreadCount >= count)
        return std::nullopt;
    return messages.at(count - unreadCount)->id;
}

QString MessageEntry::time() const
{
    // A separator has no message to read a time from, so it must leave before the dereference.
    if (kind == Kind::Separator)
        return {};
    const std::optional<QDateTime> at = timeOf(*message);
    return at && at->isValid() ? messageTimeFormat(*at) : QString();
}

ContactState retrieveSender(const ContactListState &contactList, const UserState &user,
                            const MessageState &message)
{
    // Missing and empty senders are dealt with here, which is what allows the plain dereferences
    // of message.sender below.
    if (message.sender == user.serverId || !message.sender || message.sender->isEmpty())
        return ContactState::fromUserState(user);
    const std::optional<ContactRef> &selected = contactList.selectedContact;
    // In a one-to-one chat the open contact is returned without comparing its id with the
    // sender's; only other chats look the sender up.
    if (!selected || (*selected)->isSingleContactChat())
        return selected ? **selected : ContactState::createTempContact(*message.sender);
    if (const std::optional<ContactRef> member = contactList.findById(message.sender))
        return **member;
    return ContactState::createTempContact(*message.sender);
}

QString authorAlias(const ContactListState &contactList, const UserState &user,
                    const std::optional<QString> &authorId)
{
    if (!authorId || authorId->isEmpty())
        return {};
    if (*authorId == user.serverId)
        return user.alias;
    // Unlike retrieveSender this does not consult the open chat; the author is found by id alone.
    if (const std::optional<ContactRef> contact = contactList.findById(authorId))
        return (*contact)->alias;
    return *authorId;
}

QString bubbleText(const QString &content)
{
    // With MultilineOption `$` matches before a line break as well as at the end. In "a\n\nb" the
    // first break matches and gets the space, the second does not as "b" follows it; "a\nb" stays
    // as it is.
    static const QRegularExpression lineEnd(QStringLiteral("\\n$"),
                                            QRegularExpression::MultilineOption);
    QString text = content;
    text.replace(lineEnd, QStringLiteral("\n\u202F"));
    return text;
}

std::vector<MessageEntry> buildMessageEntries(const MessageEntriesInput &input, Logger *logger)
{
    std::vector<Preprocessed> rows;
    rows.reserve(std::size_t(input.messages.size()) + 8);
    for (const MessageRef &message : input.messages)
        rows.push_back({ .message = message, .id = message->id, .time = timeOf(*message) });
    if (rows.empty())
        return {};

    // `at` ends at 0 when no divider is asked for or it would stand first, and at rows.size() when
    // the id is not among the messages; both skip the insertion.
    std::size_t at = 0;
    if (input.dividerBeforeId)
        while (at < rows.size() && rows[at].id != *input.dividerBeforeId)
            ++at;
    if (at > 0 && at < rows.size()) {
        // The divider takes the time of the message it precedes, so both fall on the same day: if
        // that message opens a day, the separator goes above the divider and none comes between
        // the two.
        rows.insert(rows.begin() + qsizetype(at),
                    Preprocessed { .separator = true,
                                   .id = kNewMessagesEntryId,
                                   .text = S::newMessages(),
                                   .time = rows[at].time });
    }

    // A separator before the first row of each day, newest day first; the oldest row always has
    // one.
    std::vector<Preprocessed> withDays;
    withDays.reserve(rows.size() + 8);
    const auto separatorOf = [&input](const std::optional<QDateTime> &time) {
        const std::optional<QDate> day = dayOf(time);
        return Preprocessed {
            .separator = true,
            .id = kDayPrefix + (day ? day->toString(Qt::ISODate) : QString()),
            .text = time ? commonServiceDateTimeMessageFormat(*time, input.now) : QString(),
            .time = time,
        };
    };
    // Messages stored out of date order may bring a day back: its second separator gets an id
    // of its own.
    QHash<QString, int> separatorIds;
    std::optional<QDate> previousDay;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<QDate> day = dayOf(rows[i].time);
        // The test for i == 0 is needed because previousDay starts empty: a first row without a
        // time would equal it and get no separator.
        if (i == 0 || previousDay != day) {
            Preprocessed separator = separatorOf(rows[i].time);
            // Counted under the id without suffix: for a day X the ids run day:X, day:X#1,
            // day:X#2.
            if (const int seen = separatorIds[separator.id]++; seen > 0)
                separator.id += QLatin1Char('#') + QString::number(seen);
            withDays.push_back(std::move(separator));
        }
        previousDay = day;
        // The move empties the row, so its day and separator have to be taken before.
        withDays.push_back(std::move(rows[i]));
    }

    const std::optional<ContactRef> &chat = input.contactList.selectedContact;
    const bool oneToOne = !chat || (*chat)->isSingleContactChat();
    const bool wide = isWideLayout(input.availableWidth);

    struct Author
    {
        QString id;
        QString alias;
        quint32 color = 0;
        std::optional<QString> avatarId;
    };
    QHash<QString, Author> authors;
    std::vector<MessageEntry> entries;
    entries.reserve(withDays.size());
    // Points into withDays and its messages, which must stay unchanged while the loop runs. Null
    // after a separator or the divider, so the message that follows starts a new run.
    const std::optional<QString> *previousSender = nullptr;
    for (std::size_t i = 0; i < withDays.size(); ++i) {
        const Preprocessed &row = withDays[i];
        const std::optional<QString> *author = row.separator ? nullptr : &row.message->sender;
        const bool firstOfRun = i == 0 || !previousSender || !author || *previousSender != *author;
        previousSender = author;
        if (row.separator) {
            entries.push_back(
                { .kind = MessageEntry::Kind::Separator, .id = row.id, .text = row.text });
            continue;
        }
        const MessageState &message = *row.message;
        // Stays false for a message without a type, as kindOf is not asked then, and the message
        // is left out.
        bool drawn = false;
        const MessageEntry::Kind kind = message.type
            ? kindOf(*message.type, input.showLargeEmoji, &drawn)
            : MessageEntry::Kind::Placeholder;
        if (!drawn) {
            if (logger)
                logger->e(QStringLiteral("Build message error"),
                          LogError(QStringLiteral("No view for the message type ")
                                   + (message.type ? enumText(*message.type) : QString())));
            continue;
        }
        const bool mine = message.sender && message.sender == input.user.serverId;
        // The LONG shapes belong to the narrow one-to-one chat. Elsewhere own messages get an
        // avatar only in the wide layout, those of others at either width, and in both cases only
        // on the first row of a run.
        RenderShape shape;
        if (!wide && oneToOne)
            shape = mine ? RenderShape::MINE_LONG : RenderShape::FOREIGN_LONG;
        else if (mine)
            shape = !wide || !firstOfRun ? RenderShape::MINE : RenderShape::MINE_WITH_AVATAR;
        else
            shape = firstOfRun ? RenderShape::FOREIGN_WITH_AVATAR : RenderShape::FOREIGN;
        // One lookup per author and build: a chat has few authors and many messages.
        const QString authorKey = message.sender.value_or(QString());
        // Missing and empty senders share the empty key, which fits retrieveSender: it answers
        // both with the own user.
        auto known = authors.constFind(authorKey);
        if (known == authors.constEnd()) {
            const ContactState sender = retrieveSender(input.contactList, input.user, message);
            // A value that is no string counts as no avatar; get<std::string>() would throw on it.
            const Json avatarId = sender.getInfoOrDefault("avatarId");
            known = authors.insert(
                authorKey,
                Author { .id = sender.serverId,
                         .alias = sender.alias,
                         .color = sender.color.value_or(randomContactColor(sender.serverId)),
                         .avatarId = avatarId.is_string() ? std::optional<QString>(
                                         QString::fromStdString(avatarId.get<std::string>()))
                                                          : std::nullopt });
        }
        entries.push_back({
            .kind = kind,
            .id = message.id,
            .message = row.message,
            .shape = shape,
            .senderId = known->id,
            .senderAlias = known->alias,
            .senderColor = known->color,
            .senderAvatarId = known->avatarId,
        });
    }
    return entries;
}

} // namespace vx
