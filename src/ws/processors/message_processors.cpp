#include "ws/processors/message_processors.h"

#include "actions/messages/media_content_actions.h"
#include "app_context/app_context_holder.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/state/message_state.h"
#include "redux/store.h"
#include "services/notifications_bridge.h"
#include "system/logger.h"

namespace vx {

QCoro::Task<> AbstractMessageProcessor::receiveForeign(ServerMessage message, bool group)
{
    const std::optional<ContactState> contact = contactOf(message.sender);
    const bool read = isMessageRead(message);
    QStringList confirmable;
    OrderedMap<QStringList> notifiable;
    if (contact)
        notifiable.insert(contact->serverId, QStringList { message.id });
    else
        confirmable.append(message.id);
    // A group learns of delivery only; a person learns it is read when the user sees it.
    const ServerMessageType status
        = !group && read ? ServerMessageType::READ_CONFIRM : ServerMessageType::DELIVERED;
    const bool confirmed
        = co_await sendReceipt(status, std::move(confirmable), std::move(notifiable));
    if (confirmed) {
        co_await commitConfirming(message);
        message = message.buildConfirmed();
    }

    MessageDO row = MessageDO::fromServerMessage(message);
    // A message that came again (its receipt was lost) is applied once.
    bool apply = contact && handleTtl(row);
    if (apply) {
        const bool already = co_await isStored(row.id);
        apply = !already;
    }
    if (apply) {
        decryptContent(row, *contact);
        const bool unread = !read;
        bool popup = false;
        if (unread) {
            const bool muted = contact->getOptionsOrDefault("isMuted", false) == Json(true);
            popup = !muted && !_services.context->isWindowActive();
            _services.store->dispatch(IncrementUnreadCountReducer({ .id = row.chatId }), false);
            _services.notifications->setBadges(totalUnreadCount());
        }
        row.status = unread ? MessageStatus::RECEIVED : MessageStatus::READ;
        co_await commonMessageLogic(row, *contact);
        // Shown once the message is stored: its "Read" and "Go to chat" find it.
        if (popup)
            showIncomingMessagePopup(row);
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::receiveOwn(ServerMessage message, bool group)
{
    const bool confirmed = co_await acknowledge(message);
    if (confirmed) {
        co_await commitConfirming(message);
        message = message.buildConfirmed();
    }
    MessageDO row = MessageDO::fromServerMessage(message);
    const std::optional<ContactState> contact
        = contactOf(group ? message.sender : message.receiver);
    bool apply = contact && handleTtl(row);
    if (apply) {
        const bool already = co_await isStored(row.id);
        apply = !already;
    }
    if (apply) {
        decryptContent(row, *contact);
        if (group) {
            row.receiver = contact->serverId;
            row.status = MessageStatus::SENT;
        } else {
            row.chatId = message.receiver;
        }
        co_await commonOwnMessageLogic(row);
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> AbstractMessageProcessor::receiveSilent(ServerMessage message, bool group)
{
    const bool own = isOwn(message);
    MessageDO row = MessageDO::fromServerMessage(message);
    const std::optional<ContactState> contact
        = contactOf(!group && own ? message.receiver : message.sender);
    bool apply = contact && handleTtl(row);
    if (apply) {
        const bool already = co_await isStored(row.id);
        apply = !already;
    }
    if (apply) {
        decryptContent(row, *contact);
        if (own && group) {
            row.receiver = contact->serverId;
            row.status = MessageStatus::SENT;
        } else if (own) {
            row.chatId = message.receiver;
        } else {
            if (group)
                row.receiver = userServerId();
            if (row.status == MessageStatus::SENT)
                row.status = MessageStatus::RECEIVED;
        }
        co_await commonSilentMessageLogic(row);
    }
    co_await commitProcessing(std::move(message));
}

void AbstractMessageProcessor::loadMedia(const ServerMessage &message)
{
    MessageDO row = MessageDO::fromServerMessage(message);
    LoadMediaContentAction load({ .message = MessageState::fromModel(row) });
    _services.store->dispatch(std::move(load));
}

QCoro::Task<> CommonMessageProcessor::processOwn(ServerMessage message)
{
    co_await receiveOwn(std::move(message), false);
}

QCoro::Task<> CommonMessageProcessor::processForeign(ServerMessage message)
{
    co_await receiveForeign(std::move(message), false);
}

QCoro::Task<> CommonMessageProcessor::processOwnSilent(ServerMessage message)
{
    co_await receiveSilent(std::move(message), false);
}

QCoro::Task<> CommonMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await receiveSilent(std::move(message), false);
}

QCoro::Task<> FileMessageProcessor::processOwn(ServerMessage message)
{
    co_await CommonMessageProcessor::processOwn(message);
    loadMedia(message);
}

QCoro::Task<> FileMessageProcessor::processForeign(ServerMessage message)
{
    co_await CommonMessageProcessor::processForeign(message);
    loadMedia(message);
}

QCoro::Task<> ChatMessageProcessor::processOwn(ServerMessage message)
{
    co_await receiveOwn(std::move(message), true);
}

QCoro::Task<> ChatMessageProcessor::processForeign(ServerMessage message)
{
    co_await receiveForeign(std::move(message), true);
}

QCoro::Task<> ChatMessageProcessor::processOwnSilent(ServerMessage message)
{
    co_await receiveSilent(std::move(message), true);
}

QCoro::Task<> ChatMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await receiveSilent(std::move(message), true);
}

QCoro::Task<> ChatFileMessageProcessor::processOwn(ServerMessage message)
{
    co_await ChatMessageProcessor::processOwn(message);
    loadMedia(message);
}

QCoro::Task<> ChatFileMessageProcessor::processForeign(ServerMessage message)
{
    co_await ChatMessageProcessor::processForeign(message);
    loadMedia(message);
}

} // namespace vx
