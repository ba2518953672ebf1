/*
 * Ties the message, file and frame structures to their JSON keys and works out the names under
 * which a media file and its thumbnail are cached. A mapping table pairs a key with a member, so a
 * member can be renamed freely while a changed key alters what travels. UploadFileResponse repeats
 * the fields it inherits in its own table, so a field added to CreateMessageResponse has to be
 * entered in both. The cache names pass through cacheExtension and then cacheFileName, and the
 * MediaFile table offers them as derived values.
 */
#include "model/wire/messages.h"

#include "mappers/json_field_table.h"
#include "model/message_types.h"
#include "model/path_extension.h"
#include "utils/crypto_primitives.h"

#include <algorithm>

namespace vx {

namespace {

// The longest file name the file systems take, in bytes.
constexpr qsizetype kMaxFileNameBytes = 255;
// Counts the characters after the dot. A longer extension is dropped whole, not shortened.
constexpr qsizetype kMaxCacheExtension = 16;

// Spelled out as ranges because QChar's own letter and digit tests accept all of Unicode. A slash,
// a space or "é" fails here and so cannot get into a cache name through the extension.
bool isPlainAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The extension of the peer's file name, dot included, when it is short and plain; else none.
QString cacheExtension(const QString &name)
{
    const QString extension = pathExtension(name);
    // Skips the dot. The view points into extension, which must stay alive and unchanged while
    // letters is in use.
    const QStringView letters = QStringView(extension).mid(1);
    // The test for emptiness is needed because all_of is true for an empty range, so a lone dot
    // would otherwise pass as an extension.
    if (letters.isEmpty() || letters.size() > kMaxCacheExtension
        || !std::all_of(letters.begin(), letters.end(), isPlainAscii))
        return {};
    return extension;
}

// An id too long for a file name is named by its SHA-256, so that it is still cached.
QString cacheFileName(const QString &id, const QString &extension)
{
    const QString name = id + extension;
    // The limit counts bytes, not characters: an id of 200 Cyrillic letters with ".jpg" has 204
    // characters but 404 bytes in UTF-8, so it takes the hashed form.
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    // Hashes the id alone and puts the extension back, so the file kind stays visible in the name.
    // The result fits the limit: 64 hex digits and an extension of at most 17 characters make 81
    // bytes.
    return QString::fromLatin1(crypto::sha256(id.toUtf8()).toHex()) + extension;
}

} // namespace

// With id "a1" and name "cat.png" this gives "a1.png". The id has to be filled in first, since an
// empty one leaves just the extension.
QString MediaFile::cacheName() const
{
    return cacheFileName(id, cacheExtension(name));
}

QString MediaFile::thumbnailCacheName() const
{
    // A video's thumbnail is a picture, so the video's own extension would not fit it: "clip.mp4"
    // under id "a1" gives "a1.jpg" here and "a1.mp4" from cacheName(). For the other types both
    // methods return the same name, so the name alone does not tell a file from its thumbnail.
    return cacheFileName(
        id, mediaType == MediaType::VIDEO ? QStringLiteral(".jpg") : cacheExtension(name));
}

// Works on a copy, so this message stays as it is and the other flag is carried over:
// buildConfirmed().buildProcessed() has both set.
ServerMessage ServerMessage::buildConfirmed() const
{
    ServerMessage copy = *this;
    copy.isConfirmed = true;
    return copy;
}

// The mapping leaves the flag out on writing, so a processed message that is written to JSON and
// read back has it false again.
ServerMessage ServerMessage::buildProcessed() const
{
    ServerMessage copy = *this;
    copy.isProcessed = true;
    return copy;
}

// The empty default lets an entry without "id" be read; PostMediaConverter in posts.cpp then puts
// the map key in its place. "type" is a second key for mediaType on reading. The derived entries
// call the two name methods and have no member to fill.
VX_JSON_MAPPING(MediaFile, json::field("id", &MediaFile::id).withDefault(""),
                json::field("name", &MediaFile::name),
                json::field("mediaType", &MediaFile::mediaType).alias("type"),
                json::field("order", &MediaFile::order),
                json::field("blurHash", &MediaFile::blurHash),
                json::field("aspectRatio", &MediaFile::aspectRatio),
                json::field("duration", &MediaFile::duration),
                json::derived("cacheName", &MediaFile::cacheName),
                json::derived("thumbnailCacheName", &MediaFile::thumbnailCacheName))

VX_JSON_MAPPING(
    ServerMessage, json::field("id", &ServerMessage::id),
    json::field("receiver", &ServerMessage::receiver),
    json::field("sender", &ServerMessage::sender).withDefault("mixing-server"),
    json::field("content", &ServerMessage::content),
    json::field("createDate", &ServerMessage::createDate),
    json::field("userTime", &ServerMessage::userTime),
    json::field("type", &ServerMessage::type).converter<MessageTypeConverter>(),
    json::field("metadata", &ServerMessage::metadata).withDefault(Json::object()),
    json::field("receiveStatus", &ServerMessage::receiveStatus),
    json::field("isConfirmed", &ServerMessage::isConfirmed).withDefault(false).neverWritten(),
    json::field("isProcessed", &ServerMessage::isProcessed).withDefault(false).neverWritten())

VX_JSON_MAPPING(
    CreateMessageRequest, json::field("pendingId", &CreateMessageRequest::pendingId),
    json::field("receivers", &CreateMessageRequest::receivers).withDefault(Json::object()),
    json::field("content", &CreateMessageRequest::content),
    json::field("metadata", &CreateMessageRequest::metadata),
    json::field("userTime", &CreateMessageRequest::userTime),
    json::field("ttl", &CreateMessageRequest::ttl).omitWhenNull())

VX_JSON_MAPPING(CreateMessageResponse, json::field("id", &CreateMessageResponse::id),
                json::field("messageId", &CreateMessageResponse::messageId),
                json::field("pendingId", &CreateMessageResponse::pendingId),
                json::field("createDate", &CreateMessageResponse::createDate))

VX_JSON_MAPPING(UploadFileResponse, json::field("id", &UploadFileResponse::id),
                json::field("messageId", &UploadFileResponse::messageId),
                json::field("pendingId", &UploadFileResponse::pendingId),
                json::field("createDate", &UploadFileResponse::createDate),
                json::field("fileId", &UploadFileResponse::fileId),
                json::field("mediaFiles", &UploadFileResponse::mediaFiles))

VX_JSON_MAPPING(FileMessageRequestData, json::field("text", &FileMessageRequestData::text),
                json::field("pendingId", &FileMessageRequestData::pendingId))

VX_JSON_MAPPING(CreateFileMessageRequest,
                json::field("receivers", &CreateFileMessageRequest::receivers),
                json::field("fileId", &CreateFileMessageRequest::fileId),
                json::field("countFiles", &CreateFileMessageRequest::countFiles),
                json::field("ttl", &CreateFileMessageRequest::ttl),
                json::field("type", &CreateFileMessageRequest::type).omitWhenNull(),
                json::field("mediaType", &CreateFileMessageRequest::mediaType).omitWhenNull(),
                json::field("metadata", &CreateFileMessageRequest::metadata))

VX_JSON_MAPPING(CreateFileMessageContainerResponse,
                json::field("id", &CreateFileMessageContainerResponse::id))

VX_JSON_MAPPING(UploadFileToContainerRequest,
                json::field("fileId", &UploadFileToContainerRequest::fileId),
                json::field("messageId", &UploadFileToContainerRequest::containerId),
                json::field("mediaType", &UploadFileToContainerRequest::mediaType))

VX_JSON_MAPPING(ConfirmMessagesRequest, json::field("status", &ConfirmMessagesRequest::status),
                json::field("confirmable", &ConfirmMessagesRequest::confirmable),
                json::field("notifiable", &ConfirmMessagesRequest::notifiable),
                json::field("invisible", &ConfirmMessagesRequest::invisible))

VX_JSON_MAPPING(StickerData, json::field("id", &StickerData::id),
                json::field("packId", &StickerData::packId))

VX_JSON_MAPPING(FrameBody, json::field("objectType", &FrameBody::objectType),
                json::field("body", &FrameBody::data).alias("data"))

} // namespace vx
