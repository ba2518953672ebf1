#pragma once

#include "actions/messages/abstract_message_action.h"

namespace vx {

// Sends a text-like message (text, emoji, quote, forward, sticker, link): the receivers are
// sorted by kind, persons and groups are sent to the service, the support chat keeps its rows
// locally. Without receivers, the chat of `dbMessage` or else the selected chat.
struct SendTextMessageAction : Action
{
    // For a sticker the JSON of its StickerData, for a link the id it points to.
    std::optional<QString> text;
    std::optional<QList<ContactState>> receivers;
    MessageType type = MessageType::TEXT;
    // A stored pending row to send again; no new row is built.
    std::optional<MessageDO> dbMessage;
    // The caller's metadata keys (the quote record and the like).
    std::optional<Json> metadata;
    // Seconds.
    std::optional<qint64> ttl;
    // Kept from the composer; the sending does not depend on it.
    std::optional<bool> isSilent;

    QCoro::Task<std::optional<AppState>> reduce();
};

// Texts to persons (and, kept locally, to static entries), each encrypted with the pair key of
// its receiver, in one request to "message/list".
class SendPersonTextMessageAction : public AbstractMessageAction
{
public:
    using AbstractMessageAction::AbstractMessageAction;

protected:
    void buildMessages() override;
    QCoro::Task<> sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                              FailureCallback onFailure) override;
};

// Texts to groups, each encrypted with the group's key, in one request to "chat/message/list".
class SendGroupChatTextMessageAction : public AbstractMessageAction
{
public:
    using AbstractMessageAction::AbstractMessageAction;

protected:
    void buildMessages() override;
    QCoro::Task<> sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                              FailureCallback onFailure) override;
};

} // namespace vx
