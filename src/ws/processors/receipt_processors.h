#pragma once

#include "ws/processors/abstract_message_processor.h"

namespace vx {

// The shared part of the two receipts: the listed ids, kept only where they name a message of
// the chat that the receipt may speak for.
class ReceiptProcessor : public NonConfirmProcessor
{
public:
    using NonConfirmProcessor::NonConfirmProcessor;

protected:
    // The stored messages of the listed ids that belong to a chat of `peer`: the person chat
    // with that id, or a group `peer` is a member of. Others are logged and dropped.
    QCoro::Task<std::vector<MessageDO>> messagesOf(ServerMessage receipt, QString peer);
    // Of those, the ones the own user sent: what another's read receipt may speak for.
    std::vector<MessageDO> sentByTheUser(std::vector<MessageDO> rows,
                                         const ServerMessage &receipt) const;
    // Acknowledges the receipt's own id; the copy to go on with (confirmed when it went).
    QCoro::Task<ServerMessage> acknowledgeReceipt(ServerMessage receipt);
};

// DELIVERED: the partner's program got the own messages; SENT ones become RECEIVED.
class ReceiveConfirmationProcessor : public ReceiptProcessor
{
public:
    using ReceiptProcessor::ReceiptProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// READ_CONFIRM: the partner read the own messages (they become READ; nothing else it names
// does), or the own user read a chat on another device (its unread count, badges and
// notifications follow).
class ReadConfirmationProcessor : public ReceiptProcessor
{
public:
    using ReceiptProcessor::ReceiptProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

} // namespace vx
