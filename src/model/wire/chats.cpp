/*
 * Maps a group's description and a complaint about a chat to and from JSON.
 */
#include "model/wire/chats.h"

#include "mappers/json_field_table.h"

namespace vx {

// The three account lists default to an empty array, so a description that lacks one still reads,
// with an empty list in its place. The id, admin and alias fields are given no such default.
VX_JSON_MAPPING(ChatInfoResponse, json::field("id", &ChatInfoResponse::id),
                json::field("admin", &ChatInfoResponse::admin),
                json::field("alias", &ChatInfoResponse::alias),
                json::field("avatarRefId", &ChatInfoResponse::avatarId),
                json::field("createDate", &ChatInfoResponse::createDate),
                json::field("messagesttl", &ChatInfoResponse::messagesttl),
                json::field("members", &ChatInfoResponse::members).withDefault(Json::array()),
                json::field("moderators", &ChatInfoResponse::moderators).withDefault(Json::array()),
                json::field("invites", &ChatInfoResponse::invites).withDefault(Json::array()))

VX_JSON_MAPPING(ChatReportRequest, json::field("chatId", &ChatReportRequest::chatId),
                json::field("reason", &ChatReportRequest::reason))

} // namespace vx
