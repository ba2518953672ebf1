/*
 * Converts channel posts between stored columns, service responses and objects in memory. Media
 * and metadata are each held twice, as text and decoded, and the setters are what keeps the two in
 * step. Code that writes the private text fields directly, as the column table does on reading,
 * must run the setters afterwards.
 */
#include "model/dto/post_do.h"

#include "model/model_enums.h"
#include "model/row_mapper.h"
#include "model/wire/posts.h"

namespace vx {

const auto &PostDO::columns()
{
    static const auto table = row::table<PostDO>(
        "PostDO", row::column("id", &PostDO::id), row::column("channelId", &PostDO::channelId),
        row::column("header", &PostDO::header), row::column("content", &PostDO::content),
        row::column("createDate", &PostDO::createDate), row::column("type", &PostDO::type),
        row::column("localStatus", &PostDO::localStatus),
        row::column("viewsCount", &PostDO::viewsCount),
        row::column("likesCount", &PostDO::likesCount),
        row::column("dislikesCount", &PostDO::dislikesCount), row::column("media", &PostDO::_media),
        row::column("metadata", &PostDO::_metadata));
    return table;
}

PostDO PostDO::fromMap(const ColumnMap &map)
{
    PostDO post;
    columns().read(map, post);
    // The table has filled only the raw texts; passing each through its own setter decodes it. The
    // argument is a copy, so assigning it back to the same field does no harm.
    post.setMedia(post._media);
    post.setMetadata(post._metadata);
    return post;
}

PostDO PostDO::fromResponse(const PostResponse &response)
{
    PostDO post;
    post.id = response.id;
    post.channelId = response.channelId;
    post.header = response.header;
    post.content = response.content;
    post.createDate = response.createDate;
    // Both enums are stored by name, the same form isUnread compares with.
    post.type = enumText(PostType::PUBLISHED);
    post.localStatus = enumText(PostStatus::READ);
    post.viewsCount = response.viewsCount.value_or(0);
    post.likesCount = response.likesCount.value_or(0);
    post.dislikesCount = response.dislikesCount.value_or(0);
    post.setMedia(response.media);
    post.setMetadata(response.metadata);
    return post;
}

ColumnMap PostDO::toMap() const
{
    return columns().write(*this);
}

bool PostDO::isUnread() const
{
    // A post without a local status counts as not unread.
    return localStatus == enumText(PostStatus::UNREAD);
}

void PostDO::setMedia(std::optional<QString> text)
{
    // Cleared first, so a null or unreadable text leaves an empty map and not the previous post
    // media.
    _decodedMedia = {};
    if (text) {
        try {
            _decodedMedia = json::fromText<OrderedMap<MediaFile>>(*text);
        } catch (const JsonMappingException &) {
        }
    }
    // Moved only after decoding has read it; an unreadable text is still kept and written back by
    // toMap.
    _media = std::move(text);
}

void PostDO::setMedia(OrderedMap<MediaFile> media)
{
    // The text must be made before the map is moved away.
    _media = json::toText(media);
    _decodedMedia = std::move(media);
}

void PostDO::setMetadata(std::optional<QString> text)
{
    _decodedMetadata = Json::object();
    if (text) {
        try {
            _decodedMetadata = json::fromText<Json>(*text);
        } catch (const JsonMappingException &) {
        }
    }
    _metadata = std::move(text);
}

void PostDO::setMetadata(Json metadata)
{
    _metadata = json::text(metadata);
    _decodedMetadata = std::move(metadata);
}

} // namespace vx
