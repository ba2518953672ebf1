#pragma once

#include "mappers/json_mapper.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// One group as the service describes it.
struct ChatInfoResponse
{
    QString id;
    // Server id of the owner.
    QString admin;
    QString alias;
    // Travels as "avatarRefId".
    std::optional<QString> avatarId;
    // Milliseconds since the epoch.
    std::optional<qint64> createDate;
    // Read and not used.
    std::optional<qint64> messagesttl;
    QStringList members;
    QStringList moderators;
    // Invited accounts that have not joined yet.
    QStringList invites;

    bool operator==(const ChatInfoResponse &other) const = default;
};
VX_JSON_MAPPED(ChatInfoResponse)

// A complaint about a contact or group.
struct ChatReportRequest
{
    QString chatId;
    QString reason;

    bool operator==(const ChatReportRequest &other) const = default;
};
VX_JSON_MAPPED(ChatReportRequest)

} // namespace vx
