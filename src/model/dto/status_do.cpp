/*
 * Decodes a realtime status frame through a field table that ties each JSON key to a member.
 */
#include "model/dto/status_do.h"

#include "mappers/json_field_table.h"

namespace vx {

VX_JSON_MAPPING(ContactOnlineStatusMessage,
                json::field("senderId", &ContactOnlineStatusMessage::senderId),
                json::field("status", &ContactOnlineStatusMessage::status))

ContactOnlineStatusMessage ContactOnlineStatusMessage::fromMap(const Json &body)
{
    return json::read<ContactOnlineStatusMessage>(body);
}

} // namespace vx
