#pragma once

#include "mappers/json_mapper.h"
#include "model/abstract_model.h"
#include "model/wire/messages.h"

#include <QString>

#include <optional>

namespace vx {

struct PostResponse;

// A post of a channel, as kept in the table "posts". Its media and metadata are JSON texts,
// decoded when set; decoding never fails (an unreadable text decodes as an empty map).
class PostDO : public AbstractModel
{
public:
    PostDO() = default;

    // Throws RowMappingException when "id", "channelId", "content", "createDate" or a counter is
    // missing, or a column holds a value of another type.
    static PostDO fromMap(const ColumnMap &map);
    // A post as the service sends it: PUBLISHED and READ, a missing counter as 0.
    static PostDO fromResponse(const PostResponse &response);

    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    // True when the local status is "UNREAD".
    bool isUnread() const;

    // JSON text of file id -> MediaFile, and that map decoded.
    const std::optional<QString> &media() const { return _media; }
    const OrderedMap<MediaFile> &decodedMedia() const { return _decodedMedia; }
    // Keeps the text as given.
    void setMedia(std::optional<QString> text);
    // Stores the JSON mapper's indented text of the map.
    void setMedia(OrderedMap<MediaFile> media);

    // JSON text of an object of extra data, and that object decoded.
    const std::optional<QString> &metadata() const { return _metadata; }
    const Json &decodedMetadata() const { return _decodedMetadata; }
    void setMetadata(std::optional<QString> text);
    void setMetadata(Json metadata);

    QString id;
    QString channelId;
    std::optional<QString> header;
    QString content;
    // Milliseconds since the epoch.
    qint64 createDate = 0;
    // The name of a PostType value.
    std::optional<QString> type;
    // The name of a PostStatus value: what the user has done with the post.
    std::optional<QString> localStatus;
    qint64 viewsCount = 0;
    qint64 likesCount = 0;
    qint64 dislikesCount = 0;

private:
    static const auto &columns();

    std::optional<QString> _media;
    OrderedMap<MediaFile> _decodedMedia;
    std::optional<QString> _metadata;
    Json _decodedMetadata = Json::object();
};

} // namespace vx
