#pragma once

#include "mappers/json_mapper.h"
#include "model/wire_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vx {

// One file of a message or a post, as the service describes it and as the client keeps it in
// the JSON texts it stores for messages and posts.
struct MediaFile
{
    // The service's file id; for a file being sent, the local file's base name.
    QString id;
    // The file name; for a file being sent, its local path.
    QString name;
    MediaType mediaType = MediaType::IMAGE;
    std::optional<Number> order;
    std::optional<QString> blurHash;
    std::optional<Number> aspectRatio;
    std::optional<std::chrono::microseconds> duration;

    // `id` followed by the extension of `name` when that is at most 16 ASCII letters and digits
    // (none otherwise). A name over the file systems' 255 bytes has the id's SHA-256 in hex in
    // place of the id.
    QString cacheName() const;
    // The same with ".jpg" for a video.
    QString thumbnailCacheName() const;

    bool operator==(const MediaFile &other) const = default;
};
VX_JSON_MAPPED(MediaFile)

// The envelope in which the service hands every event to the client.
struct ServerMessage
{
    QString id;
    QString receiver;
    // A message without a sender counts as sent by the mixing server.
    QString sender = QStringLiteral("mixing-server");
    std::optional<QString> content;
    QDateTime createDate;
    std::optional<QDateTime> userTime;
    ServerMessageType type = ServerMessageType::UNKNOWN;
    Json metadata = Json::object();
    std::optional<MessageStatus> receiveStatus;
    // Local flags: read, never written.
    bool isConfirmed = false;
    bool isProcessed = false;

    // Copies with one local flag set.
    ServerMessage buildConfirmed() const;
    ServerMessage buildProcessed() const;

    bool operator==(const ServerMessage &other) const = default;
};
VX_JSON_MAPPED(ServerMessage)

// One text message to one receiver; the send body maps each receiver's server id to one.
struct CreateMessageRequest
{
    std::optional<QString> pendingId;
    // Not filled by the senders; travels as {}.
    OrderedMap<QString> receivers;
    // Encrypted with this receiver's key.
    std::optional<QString> content;
    // The message metadata as JSON text.
    QString metadata;
    // Milliseconds since the epoch.
    std::optional<qint64> userTime;
    // Seconds; left out when none.
    std::optional<qint64> ttl;

    bool operator==(const CreateMessageRequest &other) const = default;
};
VX_JSON_MAPPED(CreateMessageRequest)

// One entry of the answer to a text send.
struct CreateMessageResponse
{
    std::optional<QString> id;
    std::optional<QString> messageId;
    std::optional<QString> pendingId;
    // Milliseconds since the epoch.
    std::optional<qint64> createDate;

    // The sent message's id: "id" when present, else "messageId".
    std::optional<QString> getId() const { return id ? id : messageId; }

    bool operator==(const CreateMessageResponse &other) const = default;
};
VX_JSON_MAPPED(CreateMessageResponse)

// The answer to a file send or to one upload into a container.
struct UploadFileResponse : CreateMessageResponse
{
    std::optional<QString> fileId;
    // The message's media as the service stored them.
    std::optional<QList<MediaFile>> mediaFiles;

    bool operator==(const UploadFileResponse &other) const = default;
};
VX_JSON_MAPPED(UploadFileResponse)

// One receiver's part of a file message.
struct FileMessageRequestData
{
    // Encrypted with this receiver's key.
    std::optional<QString> text;
    std::optional<QString> pendingId;

    bool operator==(const FileMessageRequestData &other) const = default;
};
VX_JSON_MAPPED(FileMessageRequestData)

// A message of one file, or the container of a message of several files.
struct CreateFileMessageRequest
{
    std::optional<OrderedMap<FileMessageRequestData>> receivers;
    // A single file's base name; none for FILE and for containers.
    std::optional<QString> fileId;
    // A container's number of files.
    std::optional<qint64> countFiles;
    // Seconds.
    std::optional<qint64> ttl;
    // Containers only; left out when none.
    std::optional<ContainerType> type;
    // Single files only; left out when none.
    std::optional<MediaType> mediaType;
    std::optional<Json> metadata;

    bool operator==(const CreateFileMessageRequest &other) const = default;
};
VX_JSON_MAPPED(CreateFileMessageRequest)

// The answer to creating a container.
struct CreateFileMessageContainerResponse
{
    QString id;

    bool operator==(const CreateFileMessageContainerResponse &other) const = default;
};
VX_JSON_MAPPED(CreateFileMessageContainerResponse)

// One file uploaded into a container.
struct UploadFileToContainerRequest
{
    // The local file's base name; none for FILE.
    std::optional<QString> fileId;
    // Travels as "messageId".
    std::optional<QString> containerId;
    MediaType mediaType = MediaType::FILE;

    bool operator==(const UploadFileToContainerRequest &other) const = default;
};
VX_JSON_MAPPED(UploadFileToContainerRequest)

// Reports messages as delivered (DELIVERED) or read (READ_CONFIRM).
struct ConfirmMessagesRequest
{
    ServerMessageType status = ServerMessageType::DELIVERED;
    std::optional<QStringList> confirmable;
    // Sender's server id to the ids of which that sender is told.
    std::optional<OrderedMap<QStringList>> notifiable;
    // The setting "invisibleMode" when the body is built.
    std::optional<bool> invisible;

    bool operator==(const ConfirmMessagesRequest &other) const = default;
};
VX_JSON_MAPPED(ConfirmMessagesRequest)

// A sticker reference, the plain text of a sticker message.
struct StickerData
{
    QString id;
    QString packId;

    bool operator==(const StickerData &other) const = default;
};
VX_JSON_MAPPED(StickerData)

// The JSON body of every realtime frame. The carried object travels under "body" both ways;
// "data" is read when "body" is absent.
struct FrameBody
{
    ObjectType objectType = ObjectType::MESSAGE;
    // A server message, a contact status ("senderId", "status") or a typing signal ("chatId",
    // "senderId").
    Json data = Json::object();

    bool operator==(const FrameBody &other) const = default;
};
VX_JSON_MAPPED(FrameBody)

} // namespace vx
