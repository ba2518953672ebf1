/*
 * Turns one message entry into the flat map of values its content view draws from. contentViewOf
 * is the way in: it picks a case by message type, reads the decoded metadata through small helpers
 * and writes the result under string keys. Those helpers keep no state between calls, and a
 * missing key or a value of the wrong JSON type leads to a fallback instead of an exception. An
 * empty map means that the message has no special view here.
 */
#include "ui/connectors/message_contents.h"

#include "l10n/s.h"
#include "mappers/enum_table.h"
#include "utils/file_name_sanitizer.h"

#include <QColor>

namespace vx {

namespace {

// None covers three cases alike: the document is no object, the key is absent, or its value is no
// string. A present but empty string is still returned, so callers that care must test for it
// themselves.
std::optional<QString> textAt(const Json &document, const char *key)
{
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Tells only that the key exists; its value may be null or of any type. Callers need this before
// using operator[] on a const Json, which must not be given an absent key.
bool has(const Json &document, const char *key)
{
    return document.is_object() && document.contains(key);
}

// An id that names a file or a path segment as it is: what the sanitiser leaves unchanged.
bool isPlainName(const QString &id)
{
    return !id.isEmpty() && sanitizeFileName(id) == id;
}

// Each newline becomes one space, so "a\nb" reads "a b" and the length stays the same. The text is
// taken by value, which leaves the caller's string alone.
QString plainLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Writes all three keys even without a sticker, so the view can test stickerValid and never meets
// an undefined id.
void putSticker(QVariantMap &view, const std::optional<StickerRef> &sticker)
{
    view.insert(QStringLiteral("stickerValid"), sticker.has_value());
    view.insert(QStringLiteral("stickerId"), sticker ? sticker->id : QString());
    view.insert(QStringLiteral("packId"), sticker ? sticker->packId : QString());
}

// The name of the view that draws content of this type inside a forward or a reply; empty for
// the types that show their text.
QString innerViewOf(MessageType type)
{
    // The empty default is also a signal: contentViewOf gives a reply no view of its own when this
    // returns nothing.
    switch (type) {
    case MessageType::STICKER:
        return QStringLiteral("sticker");
    case MessageType::LINK_CHANNEL:
        return QStringLiteral("linkChannel");
    case MessageType::LINK_CONTACT:
        return QStringLiteral("linkContact");
    default:
        return {};
    }
}

} // namespace

// Non-empty content must be JSON with both ids, as in {"id":"a","packId":"b"}; if it is not, the
// result is none and the metadata is not tried. Only empty content turns to the metadata, where
// {"files":{"a":"b"}} gives sticker a of pack b.
std::optional<StickerRef> retrieveStickerData(const QString &content, const Json &metadata)
{
    StickerRef sticker;
    if (!content.isEmpty()) {
        // With exceptions switched off, broken JSON yields a discarded value. That is no object,
        // so textAt finds no id in it and the function returns none.
        const Json data = Json::parse(content.toStdString(), nullptr, false);
        const std::optional<QString> id = textAt(data, "id");
        if (!id)
            return std::nullopt;
        const std::optional<QString> packId = textAt(data, "packId");
        // StickerData reads only with both keys.
        if (!packId)
            return std::nullopt;
        sticker.id = *id;
        sticker.packId = *packId;
    } else {
        const auto files = metadata.is_object() ? metadata.find("files") : metadata.end();
        if (!metadata.is_object() || files == metadata.end() || !files->is_object()
            || files->empty())
            return std::nullopt;
        // Only the first entry counts: its key is the sticker id and its value the pack id. A
        // value that is no string leaves the pack empty, and the sticker still stands.
        sticker.id = QString::fromStdString(files->begin().key());
        if (files->begin().value().is_string())
            sticker.packId = QString::fromStdString(files->begin().value().get<std::string>());
    }
    // Both sources pass this check. An empty sticker id fails it, while an empty pack id is
    // accepted as "no pack known".
    if (!isPlainName(sticker.id) || (!sticker.packId.isEmpty() && !isPlainName(sticker.packId)))
        return std::nullopt;
    return sticker;
}

// TEXT is the answer for a missing key, for a name the enum table does not know, and for EMOJI
// unless large emoji are asked for.
MessageType retrieveType(const Json &metadata, const char *key, bool showLargeEmoji)
{
    const std::optional<QString> name = textAt(metadata, key);
    const std::optional<MessageType> type
        = name ? enumFromName<MessageType>(name->toStdString()) : std::nullopt;
    if (!type || (*type == MessageType::EMOJI && !showLargeEmoji))
        return MessageType::TEXT;
    return *type;
}

MessageType forwardedType(const Json &metadata)
{
    // A quote is tested first, so a forwarded reply that also carries media files counts as QUOTE.
    if (has(metadata, "quote"))
        return MessageType::QUOTE;
    if (has(metadata, "mediaFiles")) {
        // The type named for the whole message wins only if it is FILE, VOICE or MEDIA. Otherwise
        // the first file decides, and anything but VOICE or FILE there, including an empty list,
        // ends as MEDIA.
        const MessageType named = retrieveType(metadata, "mediaType", false);
        if (named == MessageType::FILE || named == MessageType::VOICE
            || named == MessageType::MEDIA)
            return named;
        const Json &files = metadata["mediaFiles"];
        const std::optional<QString> first = files.is_array() && !files.empty()
            ? textAt(files.front(), "mediaType")
            : std::nullopt;
        if (first == QLatin1String("VOICE"))
            return MessageType::VOICE;
        if (first == QLatin1String("FILE"))
            return MessageType::FILE;
        return MessageType::MEDIA;
    }
    return retrieveType(metadata, "mediaType", false);
}

std::optional<QString> forwardAuthorId(const Json &metadata)
{
    if (!has(metadata, "forward"))
        return std::nullopt;
    return textAt(metadata["forward"], "from");
}

ForwardLine forwardLine(const QString &alias)
{
    if (alias.isEmpty())
        return { .prefix = S::forwardMessage() };
    return { .prefix = S::forwardFrom(), .alias = alias };
}

// The arrow depends on direction alone, the colour on direction and outcome. An own call that
// failed is Secondary, an incoming one that failed is Error, and an unknown outcome is Neutral for
// both.
CallMark callMark(bool isMine, std::optional<bool> successful)
{
    CallMark mark { .icon = isMine ? QStringLiteral("arrow_top_right_16")
                                   : QStringLiteral("arrow_bottom_left_16") };
    if (!successful)
        mark.color = CallMarkColor::Neutral;
    else if (isMine)
        mark.color = *successful ? CallMarkColor::LightPrimary : CallMarkColor::Secondary;
    else
        mark.color = *successful ? CallMarkColor::Success : CallMarkColor::Error;
    return mark;
}

// Only the exact text "AUDIO" makes an audio call; a missing or different value counts as video.
CallType callTypeOf(const Json &metadata)
{
    return textAt(metadata, "callType") == QLatin1String("AUDIO") ? CallType::AUDIO
                                                                  : CallType::VIDEO;
}

ServiceLook serviceLook(const Json &metadata, double availableWidth)
{
    const bool narrow = !isWideLayout(availableWidth) && availableWidth < 900;
    // Only an explicit boolean false makes a pill. The type is checked before get<bool>(), which
    // would throw on a string or a null.
    const bool pill = has(metadata, "fullWidth") && metadata["fullWidth"].is_boolean()
        && !metadata["fullWidth"].get<bool>();
    ServiceLook look;
    // The fixed width of a pill: none in the narrow layout, else 0.66 of the width and 80, at
    // most 680.
    std::optional<double> fixed;
    if (!narrow) {
        // The 80 is added after the cap on the share: a width of 900 gives 594 + 80 = 674, while
        // 1000 gives 660, which is over 600, and so 680.
        const double part = 0.66 * availableWidth;
        fixed = part >= 600 ? 680 : part + 80;
    }
    look.width = fixed;
    // The narrow layout rounds every notice, pill or not, and it alone adds side margins.
    look.radius = pill || narrow ? 16 : 0;
    look.sideMargin = narrow ? 15 : 0;
    look.leftOffset = pill && isWideLayout(availableWidth) ? 50 : 0;
    look.centred = !pill;
    // The colour may arrive as a signed number; the cast keeps its low 32 bits, so -16777216
    // becomes 0xFF000000, opaque black.
    if (has(metadata, "color") && metadata["color"].is_number_integer())
        look.color = quint32(metadata["color"].get<qint64>());
    return look;
}

// A wide picture takes 0.3025 of the available width: ratio 2 at 1000 gives 302.5 by 151.25.
// Square and tall ones are fixed at 150 high, so ratio 0.5 gives 75 by 150. Dividing only above 1
// keeps a zero ratio out of the division.
StickerBox stickerBox(double ratio, double availableWidth)
{
    if (ratio > 1) {
        const double width = availableWidth * 0.55 * 0.55;
        return { .width = width, .height = width / ratio };
    }
    return { .width = 150 * ratio, .height = 150 };
}

QVariantMap contentViewOf(const MessageEntry &entry, const ContactListState &contactList,
                          const UserState &user)
{
    QVariantMap view;
    // The separator test comes first because the message is dereferenced right after it.
    if (entry.kind == MessageEntry::Kind::Separator || !entry.message->type)
        return view;
    const MessageState &message = *entry.message;
    // Text, files, media and voice have views elsewhere: nothing to read for them.
    switch (*message.type) {
    case MessageType::TEXT:
    case MessageType::FILE:
    case MessageType::IMAGE:
    case MessageType::VOICE:
    case MessageType::VIDEO:
    case MessageType::MEDIA:
    case MessageType::EDIT:
        return view;
    default:
        break;
    }
    const Json &metadata = message.decodedMetadata();
    const QString content = message.content.value_or(QString());
    const auto named = [&view](const char *name) {
        view.insert(QStringLiteral("view"), QString::fromLatin1(name));
    };
    switch (*message.type) {
    case MessageType::STICKER:
        named("sticker");
        putSticker(view, retrieveStickerData(content, metadata));
        break;
    case MessageType::EMOJI:
        // Drawn large only when its row is not a text row (the setting is on).
        if (entry.kind == MessageEntry::Kind::Placeholder) {
            named("emoji");
            view.insert(QStringLiteral("text"), content);
        }
        break;
    case MessageType::CALL: {
        named("call");
        // Stays empty unless the metadata holds a real boolean, so that an unknown outcome is not
        // shown as a failed call.
        const std::optional<bool> successful
            = has(metadata, "isSuccessfull") && metadata["isSuccessfull"].is_boolean()
            ? std::optional<bool>(metadata["isSuccessfull"].get<bool>())
            : std::nullopt;
        const CallMark mark = callMark(entry.isMine(), successful);
        view.insert(QStringLiteral("text"), content);
        view.insert(QStringLiteral("membersText"),
                    textAt(metadata, "membersText").value_or(QString()));
        view.insert(QStringLiteral("subtext"), textAt(metadata, "subtext").value_or(QString()));
        view.insert(QStringLiteral("callType"), enumText(callTypeOf(metadata)));
        view.insert(QStringLiteral("arrow"), mark.icon);
        // Passed as a plain number, so the view relies on the numeric values of CallMarkColor.
        view.insert(QStringLiteral("arrowColor"), int(mark.color));
        break;
    }
    case MessageType::FORWARD: {
        named("forward");
        // An author whose alias comes out empty gets the line with the prefix alone.
        const ForwardLine line
            = forwardLine(authorAlias(contactList, user, forwardAuthorId(metadata)));
        view.insert(QStringLiteral("prefix"), line.prefix);
        view.insert(QStringLiteral("alias"), line.alias);
        const MessageType type = forwardedType(metadata);
        view.insert(QStringLiteral("innerView"), innerViewOf(type));
        // Holds the raw content for every forwarded type. For a sticker the usable id is the
        // parsed stickerId, not this one.
        view.insert(QStringLiteral("innerId"), content);
        if (type == MessageType::STICKER)
            putSticker(view, retrieveStickerData(content, metadata));
        if (type == MessageType::QUOTE) {
            view.insert(QStringLiteral("quoteAuthor"),
                        authorAlias(contactList, user, textAt(metadata, "author")));
            view.insert(QStringLiteral("quote"),
                        plainLine(textAt(metadata, "quote").value_or(QString())));
        }
        view.insert(QStringLiteral("text"), bubbleText(content));
        break;
    }
    case MessageType::LINK_CHANNEL:
        named("linkChannel");
        view.insert(QStringLiteral("innerId"), content);
        break;
    case MessageType::LINK_CONTACT:
        named("linkContact");
        view.insert(QStringLiteral("innerId"), content);
        break;
    case MessageType::QUOTE: {
        // Replies whose own content is text stay in the text bubble with its reply frame.
        const MessageType own = retrieveType(metadata, "replyType", false);
        const QString inner = innerViewOf(own);
        // Leaves before named() is called, so the map stays empty.
        if (inner.isEmpty())
            break;
        named("quote");
        view.insert(QStringLiteral("innerView"), inner);
        view.insert(QStringLiteral("innerId"), content);
        if (own == MessageType::STICKER)
            putSticker(view, retrieveStickerData(content, metadata));
        view.insert(QStringLiteral("quoteAuthor"),
                    authorAlias(contactList, user, textAt(metadata, "author")));
        view.insert(QStringLiteral("quote"),
                    plainLine(textAt(metadata, "quote").value_or(QString())));
        view.insert(QStringLiteral("messageId"), textAt(metadata, "messageId").value_or(QString()));
        break;
    }
    case MessageType::SERVICE: {
        named("notice");
        view.insert(QStringLiteral("text"), content);
        // The width given here has no effect: only centred and color are read, and neither depends
        // on it. The parts that do are asked for through noticeLook with the real width.
        const ServiceLook look = serviceLook(metadata, 1000);
        view.insert(QStringLiteral("pill"), !look.centred);
        if (look.color)
            view.insert(QStringLiteral("color"), QColor::fromRgba(*look.color));
        break;
    }
    case MessageType::OWN_ID: {
        named("ownId");
        // The message's own content comes first, then a personal id that is not empty, then the
        // server id.
        const QString own = !content.isEmpty()
            ? content
            : (user.personalId && !user.personalId->isEmpty() ? *user.personalId : user.serverId);
        view.insert(QStringLiteral("ownId"), own);
        break;
    }
    default:
        break;
    }
    return view;
}

} // namespace vx
