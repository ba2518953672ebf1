/*
 * Holds the text rules of the composer: the length limit, the auto-delete titles, and what is
 * shown and sent for a quoted or edited message. The functions keep no state and work only on the
 * messages, contacts and language passed in. Quoted text goes through quotedText both for the line
 * above the input and for the metadata of the answer, so the two start from the same localized
 * string.
 */
#include "ui/connectors/composer_text.h"

#include "format/text_utils.h"
#include "l10n/s.h"
#include "mappers/enum_table.h"

#include <QTextBoundaryFinder>

namespace vx {

namespace {

// A surrogate pair counts once, at its low half, while a lone surrogate counts as one. A letter
// followed by an emoji stored as a pair is three units but two code points.
int codePointsIn(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()))
            ++count;
    }
    return count;
}

bool isLocalized(const MessageState &message)
{
    const Json &metadata = message.decodedMetadata();
    const auto flag = metadata.find("isLocalized");
    // The type is checked before the read because get<bool> throws on a non-boolean value; a
    // missing or odd flag means not localized.
    return flag != metadata.end() && flag->is_boolean() && flag->get<bool>();
}

} // namespace

// Gives nothing when the text fits, so the caller can leave the field alone. Otherwise it cuts at
// a grapheme boundary while counting code points: with a limit of 5, four letters and an emoji
// joined from five code points make 9, and only the four letters stay.
std::optional<TextEditValue> limitComposerText(const TextEditValue &value, int limit)
{
    // Fewer units than the limit: fewer code points too.
    if (value.text.size() <= limit || codePointsIn(value.text) <= limit)
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value.text);
    qsizetype kept = 0;
    int points = 0;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        points += codePointsIn(QStringView(value.text).sliced(start, end - start));
        if (points > limit)
            break;
        kept = end;
        start = end;
    }
    // If the first grapheme alone exceeds the limit, nothing was kept and the text becomes empty.
    return textWithCaretAtEnd(value.text.left(kept));
}

QString ttlTitle(qint64 seconds)
{
    const bool days = seconds >= 86400;
    // Whole units only, the remainder is dropped: 43200 gives 12 hours, 90000 gives 1 day.
    const qint64 n = days ? seconds / 86400 : seconds / 3600;
    // The plural form follows the last digit, with 10 to 20 caught first: 21 takes form 2, 22
    // takes form 3, but 12 and 25 take form 0.
    int form = 0;
    if (n == 1)
        form = 1;
    else if (n >= 10 && n <= 20)
        form = 0;
    else if (n % 10 == 1)
        form = 2;
    else if (n % 10 >= 2 && n % 10 <= 4)
        form = 3;
    const QString number = QString::number(n);
    switch (form) {
    case 1:
        return days ? S::afterDay1(number) : S::afterHour1(number);
    case 2:
        return days ? S::afterDays1(number) : S::afterHours1(number);
    case 3:
        return days ? S::afterDays2(number) : S::afterHours2(number);
    default:
        return days ? S::afterDays0(number) : S::afterHours0(number);
    }
}

QString quotedText(const MessageState &message, const QString &language)
{
    return retrieveText(message.content, isLocalized(message), language);
}

Json quoteMetadata(const std::optional<MessageState> &message, const QString &language)
{
    // The first five keys are present even without a message, as null or, for the quote, an empty
    // string; quotedMediaFiles appears only when the message has media files.
    Json metadata = Json::object();
    metadata["quote"] = message ? quotedText(*message, language).toStdString() : std::string();
    metadata["author"] = message && message->sender ? Json(message->sender->toStdString()) : Json();
    metadata["time"]
        = message && message->createDate ? Json(message->createDate->toMSecsSinceEpoch()) : Json();
    metadata["messageId"] = message ? Json(message->id.toStdString()) : Json();
    const std::optional<MessageType> type = message ? message->actualType() : std::nullopt;
    metadata["quotedMessageType"] = type ? Json(enumText(*type).toStdString()) : Json();
    if (message) {
        const Json &own = message->decodedMetadata();
        if (const auto files = own.find("mediaFiles"); files != own.end())
            metadata["quotedMediaFiles"] = *files;
    }
    return metadata;
}

std::optional<QString> messageAuthorAlias(const std::optional<MessageState> &message,
                                          const UserState &user, const ContactListState &contacts)
{
    if (!message || !message->sender)
        return std::nullopt;
    if (*message->sender == user.serverId)
        return S::yourMessageMark();
    if (const std::optional<ContactRef> contact = contacts.findById(*message->sender))
        return (*contact)->alias;
    // A sender who is not among the contacts is shown by the raw id.
    return *message->sender;
}

std::optional<MessageState> lastOwnEditableMessage(const MessageList &messages,
                                                   const QString &ownId)
{
    // The list runs oldest first, so walking back from the end finds the newest match.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageState &m = *messages.at(i);
        if (m.sender != ownId)
            continue;
        // A message without a type counts as text and can be edited. The continue in the switch
        // moves the loop on to the next older message.
        switch (m.type.value_or(MessageType::TEXT)) {
        case MessageType::FORWARD:
        case MessageType::EMOJI:
        case MessageType::STICKER:
        case MessageType::LINK_CHANNEL:
        case MessageType::LINK_CONTACT:
            continue;
        default:
            return m;
        }
    }
    return std::nullopt;
}

QString replyOrEditLineText(const MessageState &message, MessageType type, const QString &language)
{
    if (type == MessageType::EDIT)
        return S::editMessageStatus();
    if (type != MessageType::QUOTE)
        return {};
    QString text = quotedText(message, language);
    // The pair goes first; replacing its characters singly would leave two spaces for one line
    // break.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace vx
