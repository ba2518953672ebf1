#pragma once

#include "mappers/json_mapper.h"
#include "model/abstract_model.h"
#include "model/wire_enums.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vx {

struct ServerMessage;

// A message exactly as the service delivered it, buffered in "messages_buffer" until it is both
// processed and confirmed. Equal, and hashed, by id alone.
class ServerMessageDO : public AbstractModel
{
public:
    ServerMessageDO() = default;

    static ServerMessageDO fromServerMessage(const ServerMessage &message);
    // Throws RowMappingException when "id", "receiver" or "sender" is not text, "type" or
    // "receiveStatus" is missing or names no value, or "metadata" is not a JSON object's text.
    static ServerMessageDO fromMap(const ColumnMap &map);
    ServerMessage toServerMessage() const;

    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    bool operator==(const ServerMessageDO &other) const { return id == other.id; }

    QString id;
    QString receiver;
    QString sender;
    std::optional<QString> content;
    QDateTime createDate;
    std::optional<QDateTime> userTime;
    ServerMessageType type = ServerMessageType::UNKNOWN;
    // Stored as the JSON mapper's indented text.
    std::optional<Json> metadata;
    MessageStatus receiveStatus = MessageStatus::RECEIVED;
    bool isConfirmed = false;
    bool isProcessed = false;

private:
    static const auto &columns();
};

inline size_t qHash(const ServerMessageDO &message, size_t seed = 0)
{
    return qHash(message.id, seed);
}

} // namespace vx

template<> struct std::hash<vx::ServerMessageDO>
{
    size_t operator()(const vx::ServerMessageDO &message) const { return qHash(message.id); }
};
