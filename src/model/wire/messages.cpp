#include "model/wire/messages.h"

#include "mappers/json_field_table.h"
#include "model/message_types.h"
#include "model/path_extension.h"

namespace vx {

QString MediaFile::cacheName() const
{
    return id + pathExtension(name);
}

QString MediaFile::thumbnailCacheName() const
{
    return id + (mediaType == MediaType::VIDEO ? QStringLiteral(".jpg") : pathExtension(name));
}

VX_JSON_MAPPING(MediaFile, json::field("id", &MediaFile::id).withDefault(""),
                json::field("name", &MediaFile::name),
                json::field("mediaType", &MediaFile::mediaType).alias("type"),
                json::field("order", &MediaFile::order),
                json::field("blurHash", &MediaFile::blurHash),
                json::field("aspectRatio", &MediaFile::aspectRatio),
                json::field("duration", &MediaFile::duration),
                json::derived("cacheName", &MediaFile::cacheName),
                json::derived("thumbnailCacheName", &MediaFile::thumbnailCacheName))

VX_JSON_MAPPING(
    ServerMessage, json::field("id", &ServerMessage::id),
    json::field("receiver", &ServerMessage::receiver),
    json::field("sender", &ServerMessage::sender).withDefault("mixing-server"),
    json::field("content", &ServerMessage::content),
    json::field("createDate", &ServerMessage::createDate),
    json::field("userTime", &ServerMessage::userTime),
    json::field("type", &ServerMessage::type).converter<MessageTypeConverter>(),
    json::field("metadata", &ServerMessage::metadata).withDefault(Json::object()),
    json::field("receiveStatus", &ServerMessage::receiveStatus),
    json::field("isConfirmed", &ServerMessage::isConfirmed).withDefault(false).neverWritten(),
    json::field("isProcessed", &ServerMessage::isProcessed).withDefault(false).neverWritten())

} // namespace vx
