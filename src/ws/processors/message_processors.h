#pragma once

#include "ws/processors/abstract_message_processor.h"

namespace vx {

// COMMON: a message between two persons. The base acknowledges it first; then the sender is
// told it was delivered, or read when the user sees the chat.
class CommonMessageProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// FILE_MESSAGE: as COMMON, and the files are fetched into the cache once it is handled live.
class FileMessageProcessor : public CommonMessageProcessor
{
public:
    using CommonMessageProcessor::CommonMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_MESSAGE: a group message; its sender is the group, the member who wrote it is in the
// metadata. It sends its own (delivery) receipt.
class ChatMessageProcessor : public NonConfirmProcessor
{
public:
    using NonConfirmProcessor::NonConfirmProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// CHAT_FILE_MESSAGE: as CHAT_MESSAGE, with the files fetched once it is handled live.
class ChatFileMessageProcessor : public ChatMessageProcessor
{
public:
    using ChatMessageProcessor::ChatMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

} // namespace vx
