/*
 * Works out the type a message is shown as and converts server message types to and from their
 * names. A type that cannot be named ends as no value for shown messages, but as UNKNOWN for
 * server types.
 */
#include "model/message_types.h"

namespace vx {

namespace {

std::optional<MessageType> typeNamedBy(const Json &metadata, const char *key,
                                       std::optional<MessageType> whenAbsent)
{
    // Absent or null takes the fallback, while a value that is present but unusable gives no type.
    if (!metadata.is_object()) {
        return whenAbsent;
    }
    const auto found = metadata.find(key);
    if (found == metadata.end() || found->is_null()) {
        return whenAbsent;
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    return enumFromName<MessageType>(found->get_ref<const std::string &>());
}

} // namespace

std::optional<MessageType> actualMessageType(std::optional<MessageType> type, const Json &metadata)
{
    // A forward with "mediaType" set to "IMAGE" shows as IMAGE; without the key it stays FORWARD.
    if (type == MessageType::FORWARD) {
        return typeNamedBy(metadata, "mediaType", type);
    }
    if (type != MessageType::QUOTE) {
        return type;
    }
    return typeNamedBy(metadata, "replyType", MessageType::TEXT);
}

Json MessageTypeConverter::toJson(const ServerMessageType &type)
{
    return Json(std::string(enumName(type)));
}

ServerMessageType MessageTypeConverter::fromJson(const Json &value)
{
    if (!value.is_string()) {
        json::throwMappingError(QStringLiteral("expected the name of a server message type"));
    }
    return fromText(value.get_ref<const std::string &>());
}

ServerMessageType MessageTypeConverter::fromText(std::string_view name)
{
    return enumFromName<ServerMessageType>(name).value_or(ServerMessageType::UNKNOWN);
}

} // namespace vx
