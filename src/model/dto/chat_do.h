#pragma once

#include "mappers/json_mapper.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

class ContactDO;
struct ChatInfoResponse;

// A group chat as the service describes it. It has no table of its own: it is stored as a group
// ContactDO, and its map serves only its text form.
struct ChatDO
{
    QString serverId;
    std::optional<QString> admin;
    QString alias;
    std::optional<QDateTime> createDate;
    QStringList members;
    QStringList moderators;
    QStringList invites;
    std::optional<QString> avatarRefId;
    std::optional<QByteArray> avatar;

    // A group as the service describes it; no avatar bytes, and no creation date when the answer
    // has none.
    static ChatDO fromResponse(const ChatInfoResponse &response);

    // "chatId", "admin", "alias", "createDate", "moderators", "members", "invites", "avatar". The
    // lists are no column values, so this is a JSON object rather than a ColumnMap.
    Json toMap() const;
    QString getId() const { return serverId; }
    // The JSON mapper's indented text of toMap().
    QString toString() const;

    // The group's contact row: type GROUP, a random colour, info with the lists, the admin and
    // the avatar id, followed by `extraInfo` (whose keys replace same-named ones in place).
    ContactDO toContact(const Json &extraInfo = Json::object()) const;
};

} // namespace vx
