#pragma once

#include "ws/processors/abstract_message_processor.h"

namespace vx {

// The steps the invitation processors share. This is where the keys of the end-to-end
// encryption arrive: the pair key of a new person contact and the group key of a group.
class InvitationProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    // The notice of a received invitation, made from the server message itself: it names the
    // inviter, so that accepting finds it again.
    MessageDO invitationNotice(const ServerMessage &message, const QString &text,
                               const QString &inviter) const;
    // A service line of the chat: stored, shown, the chat lifted with it as its last message.
    QCoro::Task<> commonServiceMessageLogic(MessageDO row, bool notify = true);
    // The alias of the contact with that server or personal id, else the id.
    QString retrieveContactAliasById(const QString &id) const;
    // The own account's private key from the row "user"; throws when there is none.
    static QCoro::Task<QString> ownPrivateKey();
};

// INVITE: a person invited the own account (a new pair key), or the own account invited
// someone from another device.
class InviteProcessor : public InvitationProcessor
{
public:
    using InvitationProcessor::InvitationProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;

private:
    QCoro::Task<> received(ServerMessage message, bool notify);
    QCoro::Task<> sent(ServerMessage message, bool notify);
};

// INVITE_ACCEPT: the invitee accepted the own invitation, or the own account accepted one on
// another device. Taken only for an invitation in that direction.
class AcceptedInviteProcessor : public InvitationProcessor
{
public:
    using InvitationProcessor::InvitationProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;

private:
    QCoro::Task<> accepted(ServerMessage message, QString contactId, ContactType expected);
};

// INVITE_REJECT: a pending person invitation ended, either way.
class RejectedInviteProcessor : public InvitationProcessor
{
public:
    using InvitationProcessor::InvitationProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;

private:
    QCoro::Task<> rejected(ServerMessage message, QString contactId);
};

// CHAT_INVITE: an invitation into a group with its key, or, when the own account is the
// inviter, the group for the own other devices.
class ChatInviteProcessor : public InvitationProcessor
{
public:
    using InvitationProcessor::InvitationProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;

private:
    QCoro::Task<> invited(ServerMessage message, bool notify);
    QCoro::Task<> ownCopy(ServerMessage message, bool notify);
    QCoro::Task<> applyInvitation(ServerMessage message, Json content, ContactState inviter,
                                  ContactDO group, bool notify);
    QCoro::Task<> decline(ServerMessage message);
    // The group's avatar into the cache; throws when it cannot be downloaded.
    static QCoro::Task<std::optional<QByteArray>> groupAvatar(std::optional<QString> avatarId);
};

// CHAT_INVITE_REJECT: an invitation into a group ended (the first follower is its invitee).
class RejectedChatInviteProcessor : public InvitationProcessor
{
public:
    using InvitationProcessor::InvitationProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// 128 hexadecimal digits: the form of every pair and group key.
bool isFullKey(const QString &key);

} // namespace vx
