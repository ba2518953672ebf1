#pragma once

#include "mappers/json_mapper.h"
#include "model/wire_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// One session description of the peer connection.
struct RtcSessionDescription
{
    std::optional<QString> sdp;
    // As the peer connection names it, such as "offer".
    std::optional<QString> type;

    bool operator==(const RtcSessionDescription &other) const = default;
};
VX_JSON_MAPPED(RtcSessionDescription)

// One ICE candidate.
struct Candidate
{
    QString sdpMid;
    QString candidate;
    int sdpMLineIndex = 0;

    bool operator==(const Candidate &other) const = default;
};
VX_JSON_MAPPED(Candidate)

struct StartCallRequest
{
    std::optional<RtcSessionDescription> description;
    std::optional<QStringList> receivers;
    std::optional<CallType> callType;
    // The group for a group call; travels as null otherwise.
    std::optional<QString> chatId;
    std::optional<QString> clientVersion;

    bool operator==(const StartCallRequest &other) const = default;
};
VX_JSON_MAPPED(StartCallRequest)

// Who the media server dials, and whose clients can take part.
struct AddMembersResponse
{
    // Travels as "receivers".
    QStringList dialedReceivers;
    QStringList compatibleReceivers;

    bool operator==(const AddMembersResponse &other) const = default;
};
VX_JSON_MAPPED(AddMembersResponse)

struct StartCallResponse : AddMembersResponse
{
    // The media server's answer to the local offer.
    RtcSessionDescription description;

    bool operator==(const StartCallResponse &other) const = default;
};
VX_JSON_MAPPED(StartCallResponse)

struct AddMembersRequest
{
    QStringList receivers;

    bool operator==(const AddMembersRequest &other) const = default;
};
VX_JSON_MAPPED(AddMembersRequest)

// Members removed from the call, or added to or kicked from it by the server.
struct MembersData
{
    QStringList members;

    bool operator==(const MembersData &other) const = default;
};
VX_JSON_MAPPED(MembersData)

// Announces an incoming call.
struct HandshakeData : MembersData
{
    std::optional<QString> chatId;
    CallType callType = CallType::AUDIO;

    bool operator==(const HandshakeData &other) const = default;
};
VX_JSON_MAPPED(HandshakeData)

struct AcceptCallRequest
{
    // The local description's text and kind.
    std::optional<QString> sdp;
    std::optional<QString> type;
    std::optional<QString> clientVersion;

    bool operator==(const AcceptCallRequest &other) const = default;
};
VX_JSON_MAPPED(AcceptCallRequest)

// The room of a call.
struct RoomState
{
    QString admin;
    std::optional<QString> chatId;
    std::optional<CallType> callType;
    QDateTime startedAt;
    QStringList active;
    QStringList dial;
    QStringList disconnected;
    // Member server id to the nickname to show.
    OrderedMap<QString> aliases;

    bool operator==(const RoomState &other) const = default;
};
VX_JSON_MAPPED(RoomState)

// The call the server holds for the account.
struct ServerCallState
{
    RoomState room;
    // Seconds before the call times out.
    qint64 timeRemaining = 0;
    SessionState state = SessionState::created;
    // None when the account itself started the call.
    std::optional<QString> caller;
    std::optional<QString> deviceId;

    // The room's active, then dialled, then disconnected members, each once.
    QStringList allMembers() const;

    bool operator==(const ServerCallState &other) const = default;
};
VX_JSON_MAPPED(ServerCallState)

// The track of a data-channel event.
struct TrackEventData
{
    // Equals the member's server id.
    std::optional<QString> streamId;
    std::optional<QString> trackId;
    // "video" for a video track; anything else is audio.
    std::optional<QString> trackKind;

    // "streamId: ..., trackId: ..., trackKind: ..." for logs.
    QString toString() const;

    bool operator==(const TrackEventData &other) const = default;
};
VX_JSON_MAPPED(TrackEventData)

// An event the media server sends as JSON text on the call's data channel.
template<typename Data> struct DataChannelEvent
{
    DataChannelEventType type = DataChannelEventType::onTrack;
    Data data;

    bool operator==(const DataChannelEvent &other) const = default;
};
using TrackEvent = DataChannelEvent<TrackEventData>;
VX_JSON_MAPPED(TrackEvent)

// The link by which a guest joins the call.
struct GuestLinkResponse
{
    QString link;

    bool operator==(const GuestLinkResponse &other) const = default;
};
VX_JSON_MAPPED(GuestLinkResponse)

// Asks a person to call back.
struct CallbackRequest
{
    QString receiver;

    bool operator==(const CallbackRequest &other) const = default;
};
VX_JSON_MAPPED(CallbackRequest)

// Registered shapes that no operation sends or reads today.
struct Offer
{
    RtcSessionDescription description;
    CallType callType = CallType::AUDIO;

    bool operator==(const Offer &other) const = default;
};
VX_JSON_MAPPED(Offer)

struct SendOfferRequest
{
    QString receiver;
    Offer offer;

    bool operator==(const SendOfferRequest &other) const = default;
};
VX_JSON_MAPPED(SendOfferRequest)

} // namespace vx
