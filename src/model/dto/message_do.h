#pragma once

#include "model/abstract_model.h"
#include "model/model_enums.h"
#include "model/wire_enums.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>

namespace vx {

struct ServerMessage;

// One chat message as kept in the table "messages". Equal, and hashed, by id alone.
class MessageDO : public AbstractModel
{
public:
    MessageDO(QString chatId, std::optional<QString> content, QDateTime createDate, QString id,
              QString metadata, MessageStatus status, std::optional<MessageType> type);

    // A local service line in a chat: a new id, status READ, type SERVICE; metadata "{}" or
    // {"fullWidth": value}.
    static MessageDO createServiceMessage(QString chatId, QString content,
                                          std::optional<QDateTime> date = std::nullopt,
                                          std::optional<bool> fullWidth = std::nullopt);
    // Throws RowMappingException when "id" is not text, a date is not an integer or "type" is
    // not text.
    static MessageDO fromMap(const ColumnMap &map);
    // The row of a received message: the chat is the sender (the group for a group message),
    // the type comes from the metadata.
    static MessageDO fromServerMessage(ServerMessage message);

    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    // The metadata's JSON text. Setting it drops the decoded map.
    const QString &metadata() const { return _metadata; }
    void setMetadata(QString metadata);
    // The metadata as a JSON object, decoded once and kept; an empty object when the text is not
    // a JSON object.
    const Json &decodedMetadata() const;
    // Sets one key of the metadata (in place when present) and gives the new compact text.
    QString putMetadata(const QString &key, const QString &value);

    // The type the message is shown as (forwards and quotes look into the metadata).
    std::optional<MessageType> actualType() const;

    bool operator==(const MessageDO &other) const { return id == other.id; }

    QString id;
    QString chatId;
    std::optional<QString> sender;
    std::optional<QString> receiver;
    std::optional<QString> content;
    QDateTime createDate;
    std::optional<QDateTime> expirationDate;
    std::optional<QDateTime> userTime;
    std::optional<MessageType> type;
    MessageStatus status = MessageStatus::STATIC;
    bool isPinned = false;
    bool isEdited = false;

private:
    MessageDO() = default;
    static const auto &columns();

    QString _metadata = QStringLiteral("{}");
    // Shared between copies: a decoded map never changes once made.
    mutable std::shared_ptr<const Json> _decodedMetadata;
};

inline size_t qHash(const MessageDO &message, size_t seed = 0)
{
    return qHash(message.id, seed);
}

} // namespace vx

template<> struct std::hash<vx::MessageDO>
{
    size_t operator()(const vx::MessageDO &message) const { return qHash(message.id); }
};
