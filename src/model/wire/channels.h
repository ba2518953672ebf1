#pragma once

#include "mappers/json_mapper.h"
#include "model/wire/posts.h"
#include "model/wire_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

struct CreateChannelRequest
{
    QString alias;
    // A key of ChannelFilterParams.categories.
    QString category;
    std::optional<QString> languageCode;
    std::optional<QString> description;

    bool operator==(const CreateChannelRequest &other) const = default;
};
VX_JSON_MAPPED(CreateChannelRequest)

struct EditChannelRequest
{
    QString channelId;
    QString alias;
    std::optional<QString> category;
    std::optional<QString> languageCode;
    std::optional<QString> description;
    // Not set by the client.
    std::optional<QString> admin;
    std::optional<QStringList> moderatorsToAdd;
    std::optional<QStringList> moderatorsToDelete;

    bool operator==(const EditChannelRequest &other) const = default;
};
VX_JSON_MAPPED(EditChannelRequest)

// One channel as the service sends it.
struct ChannelResponse
{
    QString id;
    // Server id of the owner.
    QString admin;
    QString alias;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> languageCode;
    std::optional<QString> avatarRefId;
    // Milliseconds since the epoch.
    qint64 createDate = 0;
    std::optional<QStringList> moderators;
    std::optional<ChannelType> type;
    std::optional<QString> lastPostId;
    std::optional<qint64> subscribersCount;
    // Required on read.
    qint64 postsCount = 0;

    bool operator==(const ChannelResponse &other) const = default;
};
VX_JSON_MAPPED(ChannelResponse)

struct ChannelInfoResponse
{
    std::optional<PostResponse> lastPost;
    ChannelResponse channel;

    bool operator==(const ChannelInfoResponse &other) const = default;
};
VX_JSON_MAPPED(ChannelInfoResponse)

// The filter of a page of all channels.
struct ChannelFilter
{
    std::optional<QString> category;
    std::optional<QString> languageCode;

    // True when either has a value; written, never read.
    bool isNotEmpty() const { return category.has_value() || languageCode.has_value(); }

    bool operator==(const ChannelFilter &other) const = default;
};
VX_JSON_MAPPED(ChannelFilter)

// What a channel filter can choose from, named in one language.
struct ChannelFilterParams
{
    // Category key to its name.
    OrderedMap<QString> categories;
    // Language code to its name.
    OrderedMap<QString> languages;

    bool operator==(const ChannelFilterParams &other) const = default;
};
VX_JSON_MAPPED(ChannelFilterParams)

} // namespace vx
