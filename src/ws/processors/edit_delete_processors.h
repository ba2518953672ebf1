#pragma once

#include "ws/processors/abstract_message_processor.h"

namespace vx {

// The shared steps of edits and deletions of stored messages. The chat of a change is the
// receiver of a person-chat change the own user made on another device, else the sender (for
// groups always the group). A change applies only to messages of that chat that the one who
// asked for it wrote: the partner, the own user on another device, or the member a group change
// names (a group change that names none is refused). Anything else is logged and dropped. No
// sound, no notification.
class MessageChangeProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    // `quiet`: the row only; the synchronisation after the catch-up refreshes the state.
    QCoro::Task<> applyEdit(ServerMessage message, bool group, bool quiet);
    // `quiet`: the rows only (person chats); groups always take the full deletion.
    QCoro::Task<> applyDeletion(ServerMessage message, bool group, bool quiet);

private:
    // The chat's contact when the change may touch it: a person chat for person changes, a
    // group the own user is a member of for group changes.
    std::optional<ContactState> chatOf(const ServerMessage &message, bool group) const;
    // Who asked for the change; none for a group change that names no member.
    std::optional<QString> authorOf(const ServerMessage &message, bool group) const;
    // Whether the actor of a group change may act in it: the own user or a listed member.
    bool mayActIn(const ContactState &group, const QString &actor) const;
    QCoro::Task<> commonEditMessageLogic(MessageDO row, ContactState contact);
};

// MESSAGE_EDIT: a person chat's message was edited.
class EditMessageProcessor : public MessageChangeProcessor
{
public:
    using MessageChangeProcessor::MessageChangeProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// CHAT_MESSAGE_EDIT: a group message was edited, by a member or on another own device.
class EditChatMessageProcessor : public MessageChangeProcessor
{
public:
    using MessageChangeProcessor::MessageChangeProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// MESSAGE_DELETE: messages of a person chat were deleted.
class DeleteMessageProcessor : public MessageChangeProcessor
{
public:
    using MessageChangeProcessor::MessageChangeProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
};

// CHAT_MESSAGE_DELETE: messages of a group were deleted; the catch-up deletes fully too.
class DeleteChatMessageProcessor : public MessageChangeProcessor
{
public:
    using MessageChangeProcessor::MessageChangeProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

} // namespace vx
