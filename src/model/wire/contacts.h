#pragma once

#include "mappers/json_mapper.h"
#include "model/wire_enums.h"

#include <QString>

#include <optional>

namespace vx {

// The public data of one account: a contact's, a blocked sender's or the own one.
struct ContactInfoResponse
{
    QString serverId;
    std::optional<QString> personalId;
    QString alias;
    // Travels as "avatarRefId".
    std::optional<QString> avatarId;
    // Milliseconds since the epoch.
    qint64 lastActivity = 0;
    std::optional<QString> publicKey;
    // Only about the own account: the encrypted RSA private key the service keeps.
    std::optional<QString> privateKey;

    bool operator==(const ContactInfoResponse &other) const = default;
};
VX_JSON_MAPPED(ContactInfoResponse)

// What an invitation tells the invited account; its JSON text is the value of "receivers" in
// the invite request.
struct InviteData
{
    // The inviter's display name.
    std::optional<QString> alias;
    // Left out when none.
    std::optional<QString> avatarId;
    // The pair's new message key, encrypted with the invited account's public key.
    QString inviteId;
    // The same key encrypted with the inviter's own public key, for the inviter's other devices.
    std::optional<QString> syncInviteId;
    std::optional<QString> personalId;

    bool operator==(const InviteData &other) const = default;
};
VX_JSON_MAPPED(InviteData)

// The body of inviting, accepting and rejecting contacts.
struct InviteRequest
{
    // The other account's server id to a value that depends on the request.
    OrderedMap<QString> receivers;
    // The mapper's text of {"client-version": version}.
    QString metadata;

    // A request carrying the client version as its metadata.
    static InviteRequest create(OrderedMap<QString> receivers, const QString &clientVersion);
    // A rejection: every id mapped to the empty text.
    static InviteRequest rejection(const QStringList &serverIds, const QString &clientVersion);

    bool operator==(const InviteRequest &other) const = default;
};
VX_JSON_MAPPED(InviteRequest)

// One muted person or group.
struct MutedNotificationData
{
    QString serverId;
    // CONTACT for a person, GROUP_CHAT for a group, none for other entries.
    std::optional<SenderType> type;

    bool operator==(const MutedNotificationData &other) const = default;
};
VX_JSON_MAPPED(MutedNotificationData)

} // namespace vx
