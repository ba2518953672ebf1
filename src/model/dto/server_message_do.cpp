/*
 * Copies a delivered message field by field into a buffer row and back, and maps that row to
 * columns. The usual path is fromServerMessage and toMap on arrival, then fromMap and
 * toServerMessage to get the message back. A field added to the message has to be added to both
 * copy methods and the column table, or it is lost on the way.
 */
#include "model/dto/server_message_do.h"

#include "model/row_mapper.h"
#include "model/wire/messages.h"

namespace vx {

const auto &ServerMessageDO::columns()
{
    // The two dates fall back to the time of reading, which is why row::now is passed as a
    // function and not called here.
    static const auto table = row::table<ServerMessageDO>(
        "ServerMessageDO", row::column("id", &ServerMessageDO::id),
        row::column("receiver", &ServerMessageDO::receiver),
        row::column("sender", &ServerMessageDO::sender),
        row::column("content", &ServerMessageDO::content),
        row::column("createDate", &ServerMessageDO::createDate).orElse(&row::now),
        row::column("userTime", &ServerMessageDO::userTime).orElse(&row::now),
        row::column("type", &ServerMessageDO::type),
        row::column("metadata", &ServerMessageDO::metadata),
        row::column("receiveStatus", &ServerMessageDO::receiveStatus),
        row::column("isConfirmed", &ServerMessageDO::isConfirmed),
        row::column("isProcessed", &ServerMessageDO::isProcessed));
    return table;
}

ServerMessageDO ServerMessageDO::fromServerMessage(const ServerMessage &message)
{
    ServerMessageDO row;
    row.id = message.id;
    row.receiver = message.receiver;
    row.sender = message.sender;
    row.content = message.content;
    row.createDate = message.createDate;
    row.userTime = message.userTime;
    row.type = message.type;
    row.metadata = message.metadata;
    // The row needs a status, so a missing one becomes RECEIVED; after a round trip the message
    // carries RECEIVED where it had none.
    row.receiveStatus = message.receiveStatus.value_or(MessageStatus::RECEIVED);
    row.isConfirmed = message.isConfirmed;
    row.isProcessed = message.isProcessed;
    return row;
}

ServerMessageDO ServerMessageDO::fromMap(const ColumnMap &map)
{
    return columns().read(map);
}

ServerMessage ServerMessageDO::toServerMessage() const
{
    ServerMessage message;
    message.id = id;
    message.receiver = receiver;
    message.sender = sender;
    message.content = content;
    message.createDate = createDate;
    message.userTime = userTime;
    message.type = type;
    // The row may lack metadata, the message gets an empty object in its place.
    message.metadata = metadata.value_or(Json::object());
    message.receiveStatus = receiveStatus;
    message.isConfirmed = isConfirmed;
    message.isProcessed = isProcessed;
    return message;
}

ColumnMap ServerMessageDO::toMap() const
{
    return columns().write(*this);
}

} // namespace vx
