#pragma once

#include "ws/processors/abstract_message_processor.h"

namespace vx {

// CONTACT_BLOCK and CONTACT_UNBLOCK: the own account blocked or unblocked contacts on another
// device. A pending person invitation goes instead of changing its type.
class AbstractBlockContactProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    virtual ContactType getTypeToUpdate() const = 0;
    // Whether a stored contact of that type takes the new type.
    virtual bool appliesTo(ContactType type) const = 0;
};

class BlockContactProcessor : public AbstractBlockContactProcessor
{
public:
    using AbstractBlockContactProcessor::AbstractBlockContactProcessor;

protected:
    ContactType getTypeToUpdate() const override { return ContactType::BLOCKED; }
    // Persons only: a group is never blocked.
    bool appliesTo(ContactType type) const override;
};

class UnblockContactProcessor : public AbstractBlockContactProcessor
{
public:
    using AbstractBlockContactProcessor::AbstractBlockContactProcessor;

protected:
    ContactType getTypeToUpdate() const override { return ContactType::PERSON; }
    // Only a blocked contact becomes a person again.
    bool appliesTo(ContactType type) const override { return type == ContactType::BLOCKED; }
};

// DISABLE_NOTIFICATION and ENABLE_NOTIFICATION: chats muted or unmuted on another own device.
class AbstractMuteContactProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    // The ids the content names; a content that is absent or does not decode throws.
    virtual QStringList retrieveMutedIds(const std::optional<QString> &content) const = 0;
    virtual bool mutedValue() const = 0;
};

class MuteContactProcessor : public AbstractMuteContactProcessor
{
public:
    using AbstractMuteContactProcessor::AbstractMuteContactProcessor;

protected:
    QStringList retrieveMutedIds(const std::optional<QString> &content) const override;
    bool mutedValue() const override { return true; }
};

class UnmuteContactProcessor : public AbstractMuteContactProcessor
{
public:
    using AbstractMuteContactProcessor::AbstractMuteContactProcessor;

protected:
    QStringList retrieveMutedIds(const std::optional<QString> &content) const override;
    bool mutedValue() const override { return false; }
};

// CONTACT_DELETE: contacts deleted on another own device; an open chat of one of them closes.
class DeleteContactProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
};

// UPDATE_AVATAR: the own avatar changed on another device, or a contact's avatar changed.
class UpdateAvatarProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
};

} // namespace vx
