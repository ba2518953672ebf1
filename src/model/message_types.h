#pragma once

#include "mappers/json_mapper.h"
#include "model/model_enums.h"
#include "model/wire_enums.h"

#include <concepts>
#include <optional>

namespace vx {

// True for the kinds that carry attachments in this sense: MEDIA, FILE and VOICE (not a single
// IMAGE or VIDEO).
constexpr bool isWithAttach(MessageType type)
{
    return type == MessageType::MEDIA || type == MessageType::FILE || type == MessageType::VOICE;
}

// Anything that has a media type: message and post media files, files picked for sending.
template<typename T>
concept MediaTypeObject = requires(const T &object)
{
    {
        object.mediaType
        } -> std::convertible_to<MediaType>;
};

// The message type of a set of attachments: FILE if any is a file, else VOICE if any is a voice
// message, else MEDIA (also for none at all).
template<typename Range> MessageType retrieveMessageTypeByFiles(const Range &files)
{
    bool voice = false;
    for (const MediaTypeObject auto &file : files) {
        if (file.mediaType == MediaType::FILE) {
            return MessageType::FILE;
        }
        voice = voice || file.mediaType == MediaType::VOICE;
    }
    return voice ? MessageType::VOICE : MessageType::MEDIA;
}

// The type a message is shown as: a forward counts as what it forwards ("mediaType"), a quote as
// its own content ("replyType", TEXT when absent), anything else as its type. Names that match
// no value give none.
std::optional<MessageType> actualMessageType(std::optional<MessageType> type, const Json &metadata);

// The converter of ServerMessage.type: exact names, UNKNOWN for a name that matches no value.
struct MessageTypeConverter
{
    static Json toJson(const ServerMessageType &type);
    // Takes only text.
    static ServerMessageType fromJson(const Json &value);
    static ServerMessageType fromText(std::string_view name);
};

} // namespace vx
