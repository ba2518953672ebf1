#pragma once

#include "mappers/json_mapper.h"
#include "model/wire/messages.h"
#include "model/wire_enums.h"

#include <QString>

#include <optional>
#include <variant>

namespace vx {

// One post of a channel as the service sends it.
struct PostResponse
{
    QString id;
    // Milliseconds since the epoch.
    qint64 createDate = 0;
    QString channelId;
    std::optional<QString> header;
    QString content;
    // By file id; an entry without its own "id" takes its key as id.
    OrderedMap<MediaFile> media;
    std::optional<qint64> viewsCount;
    std::optional<qint64> likesCount;
    std::optional<qint64> dislikesCount;
    Json metadata = Json::object();

    bool operator==(const PostResponse &other) const = default;
};
VX_JSON_MAPPED(PostResponse)

// A new post, with files (then `countFiles` is set) or without.
struct CreatePostRequest
{
    QString channelId;
    QString header;
    QString content;
    // Left out when none.
    std::optional<qint64> countFiles;
    // Not set by the client; left out when none.
    std::optional<OrderedMap<MediaFile>> media;
    // The compact text of {"client-version": version}.
    std::optional<QString> metadata;

    static QString clientVersionMetadata(const QString &clientVersion);

    bool operator==(const CreatePostRequest &other) const = default;
};
VX_JSON_MAPPED(CreatePostRequest)

// The answer to creating a post with files: the post into which each file is then uploaded.
struct PostContainer
{
    QString id;

    bool operator==(const PostContainer &other) const = default;
};
VX_JSON_MAPPED(PostContainer)

// One file uploaded into a post.
struct UploadMediaRequest
{
    QString postId;
    // The local file's base name.
    QString fileId;
    MediaType mediaType = MediaType::IMAGE;

    bool operator==(const UploadMediaRequest &other) const = default;
};
VX_JSON_MAPPED(UploadMediaRequest)

// The answer to an upload before the post's last file.
struct IntermediateMediaResponse
{
    QString fileId;
    // Reported by the service, not used.
    qint64 currentCount = 0;

    bool operator==(const IntermediateMediaResponse &other) const = default;
};
VX_JSON_MAPPED(IntermediateMediaResponse)

// The answer to the upload of the post's last file.
struct UploadLastMediaResponse
{
    QString fileId;
    PostResponse post;

    bool operator==(const UploadLastMediaResponse &other) const = default;
};
VX_JSON_MAPPED(UploadLastMediaResponse)

// The answer to one post file upload: intermediate when "currentCount" holds a value, else the
// last one.
struct UploadMediaResponse
{
    std::variant<IntermediateMediaResponse, UploadLastMediaResponse> kind;

    const QString &fileId() const;
    bool isLast() const { return std::holds_alternative<UploadLastMediaResponse>(kind); }

    bool operator==(const UploadMediaResponse &other) const = default;
};
VX_JSON_MAPPED(UploadMediaResponse)

// Sets or takes back the own like or dislike; none leaves it.
struct PostReactionRequest
{
    QString postId;
    std::optional<bool> like;
    std::optional<bool> dislike;

    bool operator==(const PostReactionRequest &other) const = default;
};
VX_JSON_MAPPED(PostReactionRequest)

struct DeletePostRequest
{
    QString postId;
    QString channelId;

    bool operator==(const DeletePostRequest &other) const = default;
};
VX_JSON_MAPPED(DeletePostRequest)

// The content of a CHANNEL_POST_DELETE server message.
struct OwnChannelAction
{
    QString postId;
    QString channelId;

    bool operator==(const OwnChannelAction &other) const = default;
};
VX_JSON_MAPPED(OwnChannelAction)

} // namespace vx
