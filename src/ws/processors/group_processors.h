#pragma once

#include "model/dto/contact_do.h"
#include "ws/processors/abstract_message_processor.h"

#include <QDateTime>

#include <functional>

namespace vx {

// The steps the group events share. Their sender is the group; who acted is named in the
// content. Each change writes a notice into the group's chat.
class GroupEventProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    // A service line of the chat, stored and shown as its newest message; gives the row.
    QCoro::Task<MessageDO> addNotice(QString id, QString chatId, QString text, QDateTime date);
    // One notice per follower (`textOf` it), numbered after the event; gives the last. Throws
    // FormatException without followers.
    QCoro::Task<MessageDO> addNotices(ServerMessage event, QString chatId, QStringList followers,
                                      std::function<QString(const QString &)> textOf,
                                      QDateTime date);
    // The alias of that contact, else the id itself.
    QString aliasOf(const QString &id) const;
    QCoro::Task<std::optional<ContactDO>> findGroup(QString chatId) const;

    // The content as a JSON object; throws when it is absent or none.
    static Json contentObject(const ServerMessage &message);
    // The text under the key; throws when it is absent or not text.
    static QString requiredText(const Json &content, const char *key);
    // The list of ids under "followers"; throws when it is absent or not a list of texts.
    static QStringList followersOf(const Json &content);
};

// CHAT_ADD_USER: members invited others.
class AddUserToChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_JOIN_USER: an invitee joined; the own account's joining is confirmed so.
class JoinUserToChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_DEL_USER: members left or were removed.
class DeleteUserFromChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_LEAVE: the own account left the group (on another device).
class LeaveChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_ADD_MODER and CHAT_DEL_MODER.
class AddModeratorToChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

class DeleteModeratorFromChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// CHAT_DELETE: the owner deleted the group.
class DeleteChatProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// UPDATE_CHAT_OPTIONS: a new alias, avatar or owner.
class UpdateChatOptionsProcessor : public GroupEventProcessor
{
public:
    using GroupEventProcessor::GroupEventProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

} // namespace vx
