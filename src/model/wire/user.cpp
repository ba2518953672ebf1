/*
 * Pairs each member of the account structs with its JSON key, for registering, for the stored
 * account and for changes to it. Keys and member names are spelled alike throughout, but the link
 * is made by these entries alone, so a new member needs an entry of its own here.
 */
#include "model/wire/user.h"

#include "mappers/json_field_table.h"

namespace vx {

// The keys are plain strings, so renaming a member leaves the JSON as it was.
VX_JSON_MAPPING(RegistrationRequest, json::field("alias", &RegistrationRequest::alias),
                json::field("userId", &RegistrationRequest::userId),
                json::field("platform", &RegistrationRequest::platform),
                json::field("version", &RegistrationRequest::version),
                json::field("deviceId", &RegistrationRequest::deviceId),
                json::field("publicKey", &RegistrationRequest::publicKey),
                json::field("privateKey", &RegistrationRequest::privateKey))

VX_JSON_MAPPING(RegistrationResponse, json::field("serverId", &RegistrationResponse::serverId))

VX_JSON_MAPPING(User, json::field("serverId", &User::serverId),
                json::field("userId", &User::userId), json::field("personalId", &User::personalId),
                json::field("avatarRefId", &User::avatarRefId), json::field("alias", &User::alias),
                json::field("publicKey", &User::publicKey),
                json::field("privateKey", &User::privateKey))

VX_JSON_MAPPING(UpdateUserRequest, json::field("alias", &UpdateUserRequest::alias),
                json::field("publicKey", &UpdateUserRequest::publicKey),
                json::field("privateKey", &UpdateUserRequest::privateKey))

} // namespace vx
