/*
 * Ties the structures of call signalling to their JSON keys, gathers a call's members into one
 * list and formats track events for logs. A derived structure repeats its base's fields in its own
 * table, as StartCallResponse does with those of AddMembersResponse and HandshakeData with that of
 * MembersData, so a field added to a base has to be entered in each of these tables. The room's
 * member lists default to empty arrays, so allMembers() also works for a room that arrives without
 * some of them.
 */
#include "model/wire/rtc.h"

#include "mappers/json_field_table.h"

namespace vx {

// Builds the list anew on each call, so it follows the room's current state. With active a, b,
// dial b, c and disconnected a, d the result is a, b, c, d.
QStringList ServerCallState::allMembers() const
{
    QStringList members;
    // The order of the lists here sets the order of the result: a member found in several lists
    // keeps the place of the first. Pointers spare copying the lists into the braces.
    for (const QStringList *list : { &room.active, &room.dial, &room.disconnected }) {
        for (const QString &member : *list) {
            // Checks against the result, not the other lists, so a repeat within one list is
            // dropped too. The comparison is exact, so ids that differ in case count as two
            // members. Each check walks the whole result, which suits the short lists of a call.
            if (!members.contains(member)) {
                members.append(member);
            }
        }
    }
    return members;
}

// A missing part shows as null: with just the stream "u1" set, the text is "streamId: u1, trackId:
// null, trackKind: null". A part that is present but empty leaves nothing after its colon.
QString TrackEventData::toString() const
{
    // One arg call fills all the places in a single pass, so a value that itself contains "%2" is
    // left as it is. Chained calls would replace it. The values must stay in the order of the
    // numbers.
    return QStringLiteral("streamId: %1, trackId: %2, trackKind: %3")
        .arg(streamId.value_or(QStringLiteral("null")), trackId.value_or(QStringLiteral("null")),
             trackKind.value_or(QStringLiteral("null")));
}

// Used on its own and inside StartCallRequest, StartCallResponse and Offer, so a changed key here
// alters those bodies as well. AcceptCallRequest does not nest it but carries the same two keys at
// its top level.
VX_JSON_MAPPING(RtcSessionDescription, json::field("sdp", &RtcSessionDescription::sdp),
                json::field("type", &RtcSessionDescription::type))

VX_JSON_MAPPING(Candidate, json::field("sdpMid", &Candidate::sdpMid),
                json::field("candidate", &Candidate::candidate),
                json::field("sdpMLineIndex", &Candidate::sdpMLineIndex))

VX_JSON_MAPPING(StartCallRequest, json::field("description", &StartCallRequest::description),
                json::field("receivers", &StartCallRequest::receivers),
                json::field("callType", &StartCallRequest::callType),
                json::field("chatId", &StartCallRequest::chatId),
                json::field("clientVersion", &StartCallRequest::clientVersion))

VX_JSON_MAPPING(AddMembersResponse, json::field("receivers", &AddMembersResponse::dialedReceivers),
                json::field("compatibleReceivers", &AddMembersResponse::compatibleReceivers))

VX_JSON_MAPPING(StartCallResponse, json::field("receivers", &StartCallResponse::dialedReceivers),
                json::field("compatibleReceivers", &StartCallResponse::compatibleReceivers),
                json::field("description", &StartCallResponse::description))

VX_JSON_MAPPING(AddMembersRequest, json::field("receivers", &AddMembersRequest::receivers))

VX_JSON_MAPPING(MembersData, json::field("members", &MembersData::members))

VX_JSON_MAPPING(HandshakeData, json::field("members", &HandshakeData::members),
                json::field("chatId", &HandshakeData::chatId),
                json::field("callType", &HandshakeData::callType))

VX_JSON_MAPPING(AcceptCallRequest, json::field("sdp", &AcceptCallRequest::sdp),
                json::field("type", &AcceptCallRequest::type),
                json::field("clientVersion", &AcceptCallRequest::clientVersion))

VX_JSON_MAPPING(RoomState, json::field("admin", &RoomState::admin),
                json::field("chatId", &RoomState::chatId),
                json::field("callType", &RoomState::callType),
                json::field("startedAt", &RoomState::startedAt),
                json::field("active", &RoomState::active).withDefault(Json::array()),
                json::field("dial", &RoomState::dial).withDefault(Json::array()),
                json::field("disconnected", &RoomState::disconnected).withDefault(Json::array()),
                json::field("aliases", &RoomState::aliases).withDefault(Json::object()))

VX_JSON_MAPPING(ServerCallState, json::field("room", &ServerCallState::room),
                json::field("timeRemaining", &ServerCallState::timeRemaining),
                json::field("state", &ServerCallState::state),
                json::field("caller", &ServerCallState::caller),
                json::field("deviceId", &ServerCallState::deviceId),
                json::derived("allMembers", &ServerCallState::allMembers))

VX_JSON_MAPPING(TrackEventData, json::field("streamId", &TrackEventData::streamId),
                json::field("trackId", &TrackEventData::trackId),
                json::field("trackKind", &TrackEventData::trackKind))

VX_JSON_MAPPING(TrackEvent, json::field("type", &TrackEvent::type),
                json::field("data", &TrackEvent::data))

VX_JSON_MAPPING(GuestLinkResponse, json::field("link", &GuestLinkResponse::link))

VX_JSON_MAPPING(CallbackRequest, json::field("receiver", &CallbackRequest::receiver))

VX_JSON_MAPPING(Offer, json::field("description", &Offer::description),
                json::field("callType", &Offer::callType))

VX_JSON_MAPPING(SendOfferRequest, json::field("receiver", &SendOfferRequest::receiver),
                json::field("offer", &SendOfferRequest::offer))

} // namespace vx
