/*
 * Ties the channel post structures to their JSON keys and handles the two shapes a plain table
 * cannot express. A post's media pass through PostMediaConverter, which reads each entry with the
 * MediaFile mapping and completes its id from the map key. The answer to a file upload is read by
 * hand, because its content decides which of two structures it becomes; fileId() and write() then
 * work on whichever one is held.
 */
#include "model/wire/posts.h"

#include "mappers/json_field_table.h"

namespace vx {

namespace {

// Post media by file id; the service may leave an entry's "id" out, and the key names the file.
struct PostMediaConverter
{
    // Needs no special step: an id taken from the key on reading is already part of the file and
    // is written with it.
    static Json toJson(const OrderedMap<MediaFile> &media) { return json::write(media); }

    static OrderedMap<MediaFile> fromJson(const Json &value)
    {
        // The map may also arrive as JSON text inside a string. Parsing and calling again covers
        // text that was quoted more than once, and it ends because each round strips at least one
        // pair of quotes.
        if (value.is_string()) {
            return fromJson(json::parse(value.get_ref<const std::string &>()));
        }
        // An array, a number or null ends here with a mapping error, so the loop below sees
        // nothing but key and entry pairs.
        if (!value.is_object()) {
            json::throwMappingError(QStringLiteral("expected a map"));
        }
        OrderedMap<MediaFile> media;
        media.reserve(qsizetype(value.size()));
        for (const auto &[key, entry] : value.items()) {
            MediaFile file = json::read<MediaFile>(entry);
            // Looks at the raw entry, since after reading a missing id can no longer be told from
            // an empty one.
            const auto id = entry.is_object() ? entry.find("id") : entry.end();
            // Just an absent or null id is replaced: {"f1": {"name": "a.png"}} yields a file with
            // id "f1", while an id given as "" stays empty.
            if (entry.is_object() && (id == entry.end() || id->is_null())) {
                file.id = QString::fromStdString(key);
            }
            media.insert(QString::fromStdString(key), std::move(file));
        }
        return media;
    }
};

} // namespace

// Returns text, not an object, because the request's metadata member is a string: version "1.2"
// gives {"client-version":"1.2"}. Building it through Json also escapes quotes and backslashes in
// the version.
QString CreatePostRequest::clientVersionMetadata(const QString &clientVersion)
{
    Json metadata = Json::object();
    metadata["client-version"] = json::write(clientVersion);
    return json::text(metadata, JsonTextForm::Compact);
}

// The reference points into the held alternative, so it ends when this response is destroyed or
// kind is assigned anew.
const QString &UploadMediaResponse::fileId() const
{
    // The return type must be spelled out. Without it the lambda would return a copy, and the
    // method would hand out a reference to a temporary.
    return std::visit([](const auto &response) -> const QString & { return response.fileId; },
                      kind);
}

// The default for "media" is an empty object because the converter rejects null.
VX_JSON_MAPPING(PostResponse, json::field("id", &PostResponse::id),
                json::field("createDate", &PostResponse::createDate),
                json::field("channelId", &PostResponse::channelId),
                json::field("header", &PostResponse::header),
                json::field("content", &PostResponse::content),
                json::field("media", &PostResponse::media)
                    .withDefault(Json::object())
                    .converter<PostMediaConverter>(),
                json::field("viewsCount", &PostResponse::viewsCount),
                json::field("likesCount", &PostResponse::likesCount),
                json::field("dislikesCount", &PostResponse::dislikesCount),
                json::field("metadata", &PostResponse::metadata).withDefault(Json::object()))

VX_JSON_MAPPING(CreatePostRequest, json::field("channelId", &CreatePostRequest::channelId),
                json::field("header", &CreatePostRequest::header),
                json::field("content", &CreatePostRequest::content),
                json::field("countFiles", &CreatePostRequest::countFiles).omitWhenNull(),
                json::field("media", &CreatePostRequest::media).omitWhenNull(),
                json::field("metadata", &CreatePostRequest::metadata))

VX_JSON_MAPPING(PostContainer, json::field("id", &PostContainer::id))

VX_JSON_MAPPING(UploadMediaRequest, json::field("postId", &UploadMediaRequest::postId),
                json::field("fileId", &UploadMediaRequest::fileId),
                json::field("mediaType", &UploadMediaRequest::mediaType))

VX_JSON_MAPPING(IntermediateMediaResponse,
                json::field("fileId", &IntermediateMediaResponse::fileId),
                json::field("currentCount", &IntermediateMediaResponse::currentCount))

VX_JSON_MAPPING(UploadLastMediaResponse, json::field("fileId", &UploadLastMediaResponse::fileId),
                json::field("post", &UploadLastMediaResponse::post))

// Chooses its kind by the answer itself, so it has no table of its own.
void JsonMapping<UploadMediaResponse>::read(const Json &json, UploadMediaResponse &out)
{
    // An answer that is not an object is first read as Json, so that the lookup below runs on the
    // outcome.
    const Json object = json.is_object() ? json : json::read<Json>(json);
    const auto count = object.find("currentCount");
    // A count of 0 is still a value: {"fileId": "f1", "currentCount": 0} is intermediate. With the
    // key absent or null, the answer is read as the last one, with its "post".
    if (count != object.end() && !count->is_null()) {
        out.kind = json::read<IntermediateMediaResponse>(object);
    } else {
        out.kind = json::read<UploadLastMediaResponse>(object);
    }
}

Json JsonMapping<UploadMediaResponse>::write(const UploadMediaResponse &value)
{
    // Writes the held structure without a tag. Reading it back still finds the right kind, since
    // the intermediate one has a count and the last one has no such key at its top level.
    return std::visit([](const auto &response) { return json::write(response); }, value.kind);
}
// The read and write above are written by hand instead of by VX_JSON_MAPPING, so this type is
// instantiated separately.
VX_JSON_INSTANTIATE(UploadMediaResponse)

VX_JSON_MAPPING(PostReactionRequest, json::field("postId", &PostReactionRequest::postId),
                json::field("like", &PostReactionRequest::like),
                json::field("dislike", &PostReactionRequest::dislike))

VX_JSON_MAPPING(DeletePostRequest, json::field("postId", &DeletePostRequest::postId),
                json::field("channelId", &DeletePostRequest::channelId))

VX_JSON_MAPPING(OwnChannelAction, json::field("postId", &OwnChannelAction::postId),
                json::field("channelId", &OwnChannelAction::channelId))

} // namespace vx
