#pragma once

#include "mappers/json_mapper.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The video request of a camera call.
struct VideoConstraints
{
    int width = 640;
    int height = 480;
    int frameRate = 25;
    // "user": the camera facing the user.
    QString facingMode = QStringLiteral("user");

    // The object form the media engine takes.
    Json toMap() const;

    bool operator==(const VideoConstraints &other) const = default;
};
VX_JSON_MAPPED(VideoConstraints)

// One ICE server of the peer connection.
struct TurnServer
{
    QStringList urls;
    QString username;
    QString credential;

    Json toMap() const;
    // The deployment's fallback server, used when the service names no ICE servers.
    static TurnServer fallback();

    bool operator==(const TurnServer &other) const = default;
};
VX_JSON_MAPPED(TurnServer)

// The peer connection's configuration, in the media engine's keys and values.
struct PCConfiguration
{
    // Left out when none.
    std::optional<QList<TurnServer>> iceServers;
    QString sdpSemantics = QStringLiteral("unified-plan");
    QString bundlePolicy = QStringLiteral("balanced");
    // Only relayed candidates.
    QString iceTransportPolicy = QStringLiteral("relay");
    QString rtcpMuxPolicy = QStringLiteral("require");

    // The object form; without a TURN server of its own it also names the fallback one.
    Json toMap() const;

    bool operator==(const PCConfiguration &other) const = default;
};
VX_JSON_MAPPED(PCConfiguration)

// The constraints argument of creating the peer connection.
struct PCConstraints
{
    Json mandatory = Json::object();
    QList<Json> optional = defaultOptional();

    static QList<Json> defaultOptional();
    // {"mandatory": ..., "optional": ...}.
    Json toMap() const;

    bool operator==(const PCConstraints &other) const = default;
};
VX_JSON_MAPPED(PCConstraints)

// The call settings.
struct Rtc
{
    VideoConstraints videoConstraints;
    PCConfiguration pcConfiguration;
    PCConstraints pcConstraints;
    // Read and stored; the limit in force is advancedCallMembersLimit.
    int callMembersLimit = 4;
    int advancedCallMembersLimit = 10;
    // Read and stored; the guest link is always offered.
    bool allowExternalLink = false;

    int getCallMembersLimit() const { return advancedCallMembersLimit; }
    bool isExternalLinkAvailable() const { return true; }

    bool operator==(const Rtc &other) const = default;
};
VX_JSON_MAPPED(Rtc)

// A TURN server in the older form of ICE server lists.
struct TurnServerLegacy
{
    QString url;
    QString user;
    QString password;

    bool operator==(const TurnServerLegacy &other) const = default;
};
VX_JSON_MAPPED(TurnServerLegacy)

// The ICE servers of telephony calls, in the older form.
struct IceServers
{
    QStringList stun;
    QList<TurnServerLegacy> turn;

    bool operator==(const IceServers &other) const = default;
};
VX_JSON_MAPPED(IceServers)

// The remote client configuration, kept as the row "config".
struct Config
{
    // None until the state fills in the default (withDefaultRtc).
    std::optional<Rtc> rtc;
    std::optional<IceServers> iceServers;
    int fileSizeLimitMb = 50;
    // Followed by a channel's server id, or by "post/" and a post's id.
    QString channelsWebViewUrl = defaultChannelsWebViewUrl();
    // Accounts whose client logs at info level.
    QStringList intentUsers;

    // The deployment's channel link base.
    static QString defaultChannelsWebViewUrl();
    // What the client uses before any configuration is loaded.
    static Config defaults();
    // A copy whose missing call settings are the default ones.
    Config withDefaultRtc() const;

    bool operator==(const Config &other) const = default;
};
VX_JSON_MAPPED(Config)

} // namespace vx
