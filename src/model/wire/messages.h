#pragma once

#include "mappers/json_mapper.h"
#include "model/wire_enums.h"

#include <QDateTime>
#include <QString>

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

    // `id` followed by the extension of `name`.
    QString cacheName() const;
    // `id` followed by ".jpg" for a video, else by the extension of `name`.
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

    bool operator==(const ServerMessage &other) const = default;
};
VX_JSON_MAPPED(ServerMessage)

} // namespace vx
