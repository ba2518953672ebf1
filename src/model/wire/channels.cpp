/*
 * Defines the JSON forms of the channel requests, responses and filters by pairing each key with a
 * struct member. ChannelInfoResponse nests a whole ChannelResponse and an optional post, so its
 * form builds on theirs. The isNotEmpty entry of ChannelFilter is computed from the other two: a
 * filter with only languageCode "en" gives true, one with neither gives false, and a value that is
 * set but empty still counts as set.
 */
#include "model/wire/channels.h"

#include "mappers/json_field_table.h"

namespace vx {

// Keys and members are paired by hand. Members of one type, such as alias and category here, could
// be swapped and still compile, exchanging their values on the wire. A new member needs its own
// entry in the mapping, or it takes part in operator== without appearing in the JSON.
VX_JSON_MAPPING(CreateChannelRequest, json::field("alias", &CreateChannelRequest::alias),
                json::field("category", &CreateChannelRequest::category),
                json::field("languageCode", &CreateChannelRequest::languageCode),
                json::field("description", &CreateChannelRequest::description))

VX_JSON_MAPPING(EditChannelRequest, json::field("channelId", &EditChannelRequest::channelId),
                json::field("alias", &EditChannelRequest::alias),
                json::field("category", &EditChannelRequest::category),
                json::field("languageCode", &EditChannelRequest::languageCode),
                json::field("description", &EditChannelRequest::description),
                json::field("admin", &EditChannelRequest::admin),
                json::field("moderatorsToAdd", &EditChannelRequest::moderatorsToAdd),
                json::field("moderatorsToDelete", &EditChannelRequest::moderatorsToDelete))

VX_JSON_MAPPING(ChannelResponse, json::field("id", &ChannelResponse::id),
                json::field("admin", &ChannelResponse::admin),
                json::field("alias", &ChannelResponse::alias),
                json::field("description", &ChannelResponse::description),
                json::field("category", &ChannelResponse::category),
                json::field("languageCode", &ChannelResponse::languageCode),
                json::field("avatarRefId", &ChannelResponse::avatarRefId),
                json::field("createDate", &ChannelResponse::createDate),
                json::field("moderators", &ChannelResponse::moderators),
                json::field("type", &ChannelResponse::type),
                json::field("lastPostId", &ChannelResponse::lastPostId),
                json::field("subscribersCount", &ChannelResponse::subscribersCount),
                json::field("postsCount", &ChannelResponse::postsCount))

VX_JSON_MAPPING(ChannelInfoResponse, json::field("lastPost", &ChannelInfoResponse::lastPost),
                json::field("channel", &ChannelInfoResponse::channel))

VX_JSON_MAPPING(ChannelFilter, json::field("category", &ChannelFilter::category),
                json::field("languageCode", &ChannelFilter::languageCode),
                json::derived("isNotEmpty", &ChannelFilter::isNotEmpty))

VX_JSON_MAPPING(ChannelFilterParams, json::field("categories", &ChannelFilterParams::categories),
                json::field("languages", &ChannelFilterParams::languages))

} // namespace vx
