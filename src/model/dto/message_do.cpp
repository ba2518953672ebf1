/*
 * Builds chat message rows from a stored column map, a received message or a local service line.
 * One column table serves both reading and writing, so fromMap and toMap share names and defaults.
 * The metadata lives as text plus a decoded object made on demand; a change to the text must drop
 * or replace that object, or decodedMetadata and actualType would answer from old data.
 */
#include "model/dto/message_do.h"

#include "model/message_types.h"
#include "model/row_mapper.h"
#include "model/wire/messages.h"
#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx {

namespace {

// The local type of a received message, from its metadata; TEXT whenever anything is amiss.
MessageType typeFromServerMetadata(const Json &metadata)
{
    // The order decides: metadata with both "forward" and "quote" gives FORWARD, and either key
    // wins over attachments, which are then not decoded at all.
    try {
        if (metadata.contains("forward")) {
            return MessageType::FORWARD;
        }
        if (metadata.contains("quote")) {
            return MessageType::QUOTE;
        }
        // An empty list still gives MEDIA; a list that cannot be mapped throws, and the catch
        // below turns that into TEXT.
        if (const auto files = metadata.find("mediaFiles"); files != metadata.end()) {
            return retrieveMessageTypeByFiles(json::read<QList<MediaFile>>(*files));
        }
        if (const auto mediaType = metadata.find("mediaType"); mediaType != metadata.end()) {
            if (mediaType->is_string()) {
                return enumFromName<MessageType>(mediaType->get_ref<const std::string &>())
                    .value_or(MessageType::TEXT);
            }
        }
    } catch (const JsonMappingException &) {
    }
    return MessageType::TEXT;
}

} // namespace

const auto &MessageDO::columns()
{
    // Built on the first call and then reused. row::now is passed as a function, because a time
    // taken here would stay fixed for as long as the table lives.
    static const auto table = row::table<MessageDO>(
        "MessageDO", row::column("id", &MessageDO::id),
        row::column("chatId", &MessageDO::chatId).orDefault(QString()),
        row::column("sender", &MessageDO::sender), row::column("receiver", &MessageDO::receiver),
        row::column("content", &MessageDO::content),
        row::column("createDate", &MessageDO::createDate).orElse(&row::now),
        row::column("expirationDate", &MessageDO::expirationDate),
        row::column("userTime", &MessageDO::userTime).orElse(&row::now),
        row::column("type", &MessageDO::type).orDefault(MessageType::TEXT).omitWhenNull(),
        row::column("status", &MessageDO::status).orDefault(MessageStatus::STATIC).matchTextForm(),
        row::column("isPinned", &MessageDO::isPinned),
        row::column("isEdited", &MessageDO::isEdited),
        row::column("metadata", &MessageDO::_metadata).orDefault(QStringLiteral("{}")));
    return table;
}

MessageDO::MessageDO(QString chatId, std::optional<QString> content, QDateTime createDate,
                     QString id, QString metadata, MessageStatus status,
                     std::optional<MessageType> type)
    : id(std::move(id))
    , chatId(std::move(chatId))
    , content(std::move(content))
    , createDate(std::move(createDate))
    , type(type)
    , status(status)
    , _metadata(std::move(metadata))
{
}

MessageDO MessageDO::createServiceMessage(QString chatId, QString content,
                                          std::optional<QDateTime> date,
                                          std::optional<bool> fullWidth)
{
    // One clock reading serves both dates: a given date replaces createDate only, while userTime
    // stays the current time.
    const QDateTime now = Clock::instance().now();
    Json metadata = Json::object();
    if (fullWidth) {
        metadata["fullWidth"] = *fullWidth;
    }
    MessageDO message(std::move(chatId), std::move(content), date.value_or(now), uuidV1(),
                      json::text(metadata, JsonTextForm::Compact), MessageStatus::READ,
                      MessageType::SERVICE);
    message.userTime = now;
    return message;
}

MessageDO MessageDO::fromMap(const ColumnMap &map)
{
    MessageDO message;
    columns().read(map, message);
    return message;
}

MessageDO MessageDO::fromServerMessage(ServerMessage message)
{
    const bool groupMessage = message.type == ServerMessageType::CHAT_MESSAGE
        || message.type == ServerMessageType::CHAT_FILE_MESSAGE;
    // The metadata is read here and again below, so it is moved only in the last step. The sender
    // is copied into the chat id because the branch for direct messages still needs it.
    MessageDO row(message.sender, std::move(message.content), message.createDate, message.id,
                  json::text(message.metadata, JsonTextForm::Compact),
                  message.receiveStatus.value_or(MessageStatus::RECEIVED),
                  typeFromServerMetadata(message.metadata));
    // In a group message the sender field names the group, so the author is taken from the
    // metadata; if that key is missing or not text, row.sender stays without a value.
    if (groupMessage) {
        const auto author = message.metadata.find("sender");
        if (author != message.metadata.end() && author->is_string()) {
            row.sender = QString::fromStdString(author->get<std::string>());
        }
    } else {
        row.sender = message.sender;
    }
    row.receiver = std::move(message.receiver);
    row.userTime = message.userTime;
    // Hands over the decoded object that matches the text stored above, so decodedMetadata need
    // not parse it again.
    row._decodedMetadata = std::make_shared<const Json>(std::move(message.metadata));
    return row;
}

ColumnMap MessageDO::toMap() const
{
    return columns().write(*this);
}

void MessageDO::setMetadata(QString metadata)
{
    _metadata = std::move(metadata);
    // Drops only this row's hold on the object; copies of the row keep theirs.
    _decodedMetadata.reset();
}

const Json &MessageDO::decodedMetadata() const
{
    if (!_decodedMetadata) {
        _decodedMetadata = std::make_shared<const Json>(json::objectOfText(_metadata));
    }
    // The reference lasts only while some row still holds this object, so don't keep it across
    // setMetadata or putMetadata.
    return *_decodedMetadata;
}

QString MessageDO::putMetadata(const QString &key, const QString &value)
{
    // Edits a copy, since other rows may share the decoded object. Putting b = 2 into {"a":"1"}
    // gives {"a":"1","b":"2"}: the value is stored as JSON text, not as a number.
    Json metadata = decodedMetadata();
    metadata[key.toStdString()] = value.toStdString();
    _metadata = json::text(metadata, JsonTextForm::Compact);
    _decodedMetadata = std::make_shared<const Json>(std::move(metadata));
    return _metadata;
}

std::optional<MessageType> MessageDO::actualType() const
{
    return actualMessageType(type, decodedMetadata());
}

} // namespace vx
