#pragma once

#include "mappers/json_mapper.h"
#include "model/model_enums.h"

#include <QString>

#include <optional>

namespace vx {

// A contact's online status as the status request reports it.
struct StatusDO
{
    OnlineStatusType status = OnlineStatusType::OFFLINE;
    // When the contact was last online, in milliseconds since the epoch.
    std::optional<qint64> lastVisit;

    bool operator==(const StatusDO &other) const = default;
};

// The body of a realtime status frame.
struct ContactOnlineStatusMessage
{
    QString senderId;
    OnlineStatusType status = OnlineStatusType::OFFLINE;

    // Both keys are required; a status that names no value fails (JsonMappingException).
    static ContactOnlineStatusMessage fromMap(const Json &body);

    bool operator==(const ContactOnlineStatusMessage &other) const = default;
};
VX_JSON_MAPPED(ContactOnlineStatusMessage)

} // namespace vx
