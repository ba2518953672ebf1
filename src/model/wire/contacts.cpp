/*
 * Builds invite requests and defines the JSON forms of contact data, invitations and muted
 * entries. Both kinds of request end in create, so a rejection carries the client version in the
 * same way as any other.
 */
#include "model/wire/contacts.h"

#include "mappers/json_field_table.h"

namespace vx {

InviteRequest InviteRequest::create(OrderedMap<QString> receivers, const QString &clientVersion)
{
    Json metadata = Json::object();
    metadata["client-version"] = json::write(clientVersion);
    // The metadata is a string holding JSON text, not a nested object, so a reader has to parse it
    // a second time.
    return InviteRequest { std::move(receivers), json::text(metadata) };
}

InviteRequest InviteRequest::rejection(const QStringList &serverIds, const QString &clientVersion)
{
    OrderedMap<QString> receivers;
    for (const QString &id : serverIds) {
        // Ids x and y give two receivers with empty values; an empty list gives a request with
        // metadata and no receivers.
        receivers.insert(id, QString());
    }
    return create(std::move(receivers), clientVersion);
}

// The avatarId member has the key "avatarRefId" here but "avatarId" in InviteData, so the two
// mappings cannot share that entry.
VX_JSON_MAPPING(ContactInfoResponse, json::field("serverId", &ContactInfoResponse::serverId),
                json::field("personalId", &ContactInfoResponse::personalId),
                json::field("alias", &ContactInfoResponse::alias),
                json::field("avatarRefId", &ContactInfoResponse::avatarId),
                json::field("lastActivity", &ContactInfoResponse::lastActivity),
                json::field("publicKey", &ContactInfoResponse::publicKey),
                json::field("privateKey", &ContactInfoResponse::privateKey))

VX_JSON_MAPPING(InviteData, json::field("alias", &InviteData::alias),
                json::field("avatarId", &InviteData::avatarId).omitWhenNull(),
                json::field("inviteId", &InviteData::inviteId),
                json::field("syncInviteId", &InviteData::syncInviteId),
                json::field("personalId", &InviteData::personalId))

VX_JSON_MAPPING(InviteRequest, json::field("receivers", &InviteRequest::receivers),
                json::field("metadata", &InviteRequest::metadata))

VX_JSON_MAPPING(MutedNotificationData, json::field("serverId", &MutedNotificationData::serverId),
                json::field("type", &MutedNotificationData::type))

} // namespace vx
