#include "ws/processors/receipt_processors.h"

#include "app_context/app_context_holder.h"
#include "http/base/call_outcome.h"
#include "http/message_http_api.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/notifications_bridge.h"
#include "system/logger.h"

namespace vx {

namespace {

QStringList idsIn(const ServerMessage &receipt)
{
    QStringList ids;
    if (!receipt.content)
        return ids;
    try {
        const Json list = Json::parse(receipt.content->toStdString());
        if (list.is_array()) {
            for (const Json &id : list) {
                if (id.is_string())
                    ids.append(QString::fromStdString(id.get<std::string>()));
            }
        }
    } catch (const Json::exception &) {
        // Not a list of ids: the receipt covers nothing.
    }
    return ids;
}

QStringList idsOf(const std::vector<MessageDO> &rows)
{
    QStringList ids;
    for (const MessageDO &row : rows)
        ids.append(row.id);
    return ids;
}

bool isMember(const ContactState &group, const QString &peer)
{
    const Json members = group.getInfoOrDefault("members");
    if (!members.is_array())
        return false;
    const std::string wanted = peer.toStdString();
    for (const Json &member : members) {
        if (member.is_string() && member.get_ref<const std::string &>() == wanted)
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<std::vector<MessageDO>> ReceiptProcessor::messagesOf(ServerMessage receipt,
                                                                 QString peer)
{
    const QStringList ids = idsIn(receipt);
    std::vector<MessageDO> kept;
    if (ids.isEmpty())
        co_return kept;
    const std::vector<MessageDO> rows = co_await _messageDAO.getByIds(ids);
    int dropped = 0;
    for (const MessageDO &row : rows) {
        bool ofPeer = row.chatId == peer;
        if (!ofPeer && row.chatId != userServerId()) {
            const std::optional<ContactState> chat = contactOf(row.chatId);
            ofPeer = chat && chat->type == ContactType::GROUP && isMember(*chat, peer);
        }
        if (ofPeer)
            kept.push_back(row);
        else
            ++dropped;
    }
    if (dropped > 0)
        _services.logger->w(QStringLiteral("Receipt ") + receipt.id + QStringLiteral(" names ")
                            + QString::number(dropped)
                            + QStringLiteral(" messages of other chats; dropped"));
    co_return kept;
}

std::vector<MessageDO> ReceiptProcessor::sentByTheUser(std::vector<MessageDO> rows,
                                                       const ServerMessage &receipt) const
{
    const QString own = userServerId();
    const auto others = std::remove_if(rows.begin(), rows.end(),
                                       [&own](const MessageDO &row) { return row.sender != own; });
    const auto dropped = std::distance(others, rows.end());
    rows.erase(others, rows.end());
    if (dropped > 0)
        _services.logger->w(QStringLiteral("Receipt ") + receipt.id + QStringLiteral(" names ")
                            + QString::number(dropped)
                            + QStringLiteral(" messages the user did not send; dropped"));
    return rows;
}

QCoro::Task<ServerMessage> ReceiptProcessor::acknowledgeReceipt(ServerMessage receipt)
{
    CallOutcome<> outcome;
    const QStringList ids { receipt.id };
    const OrderedMap<QStringList> none;
    co_await MessageHttpAPI::sendReadMessagesConfirmation(outcome.success(), ids, none,
                                                          outcome.failure());
    if (!outcome.succeeded()) {
        logConfirmationError(QStringLiteral("Delete protocol message error"), outcome.error,
                             outcome.stack);
        co_return receipt;
    }
    co_await commitConfirming(receipt);
    co_return receipt.buildConfirmed();
}

QCoro::Task<> ReceiveConfirmationProcessor::processOwn(ServerMessage message)
{
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ReceiveConfirmationProcessor::processOwnSilent(ServerMessage message)
{
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ReceiveConfirmationProcessor::processForeign(ServerMessage message)
{
    message = co_await acknowledgeReceipt(message);
    const std::vector<MessageDO> rows = co_await messagesOf(message, message.sender);
    QStringList raised;
    for (const MessageDO &row : rows) {
        if (row.status == MessageStatus::SENT)
            raised.append(row.id);
    }
    if (!raised.isEmpty()) {
        co_await _messageDAO.confirmReceived(raised);
        if (state().conversations.contains(message.sender)) {
            _services.store->dispatch(DeliveryProtocolReducer(
                { .ids = raised, .chatId = message.sender, .status = MessageStatus::RECEIVED }));
            _services.store->dispatch(UpdateLastMsgReducer(
                { .chatId = message.sender, .status = MessageStatus::RECEIVED }));
        }
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ReceiveConfirmationProcessor::processForeignSilent(ServerMessage message)
{
    const std::vector<MessageDO> rows = co_await messagesOf(message, message.sender);
    QStringList raised;
    for (const MessageDO &row : rows) {
        if (row.status == MessageStatus::SENT)
            raised.append(row.id);
    }
    if (!raised.isEmpty())
        co_await _messageDAO.confirmReceived(raised);
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ReadConfirmationProcessor::processForeign(ServerMessage message)
{
    message = co_await acknowledgeReceipt(message);
    const QString chatId = message.sender;
    const QStringList ids = idsOf(sentByTheUser(co_await messagesOf(message, chatId), message));
    if (!ids.isEmpty()) {
        co_await _messageDAO.confirmRead(ids);
        if (state().conversations.contains(chatId))
            _services.store->dispatch(DeliveryProtocolReducer(
                { .ids = ids, .chatId = chatId, .status = MessageStatus::READ }));
        // The last-message line follows only when it is one of them: it may be the partner's
        // own unread message.
        const std::optional<ContactState> chat = contactOf(chatId);
        if (chat && chat->hasLastMessageId() && ids.contains(*chat->lastMsg->id))
            _services.store->dispatch(
                UpdateLastMsgReducer({ .chatId = chatId, .status = MessageStatus::READ }));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> ReadConfirmationProcessor::processOwn(ServerMessage message)
{
    message = co_await acknowledgeReceipt(message);
    // Read on another device: the chat is the receipt's receiver, the messages came from it.
    const QString chatId = message.receiver;
    const std::vector<MessageDO> rows = co_await messagesOf(message, chatId);
    const QStringList ids = idsOf(rows);
    co_await _messageDAO.confirmRead(ids);
    const std::optional<ContactRef> &selected = state().contactList.selectedContact;
    if (selected && (*selected)->serverId == chatId)
        _services.store->dispatch(ResetSelectedContactUnreadCountReducer());
    if (idsIn(message).size() <= 1)
        _services.store->dispatch(DecrementUnreadCountReducer({ .id = chatId }));
    else
        _services.store->dispatch(SetUnreadCountReducer({ .id = chatId, .count = 0 }));
    co_await commitProcessing(message);

    const bool withChannels
        = _services.context->getSetting<bool>(QStringLiteral("showChannelMetaContact"))
              .value_or(false);
    int total = 0;
    for (const ContactRef &contact : state().contactList.allContacts()) {
        if (!withChannels && contact->type == ContactType::META)
            continue;
        total += std::max(contact->unreadCount, 0);
    }
    if (total != 0)
        _services.notifications->setBadgesUnread();
    else
        _services.notifications->setBadgesRead();
    _services.notifications->closeToasts(chatId);
}

QCoro::Task<> ReadConfirmationProcessor::processOwnSilent(ServerMessage message)
{
    co_await processForeignSilent(std::move(message));
}

QCoro::Task<> ReadConfirmationProcessor::processForeignSilent(ServerMessage message)
{
    const bool own = isOwn(message);
    const QString chatId = own ? message.receiver : message.sender;
    std::vector<MessageDO> rows = co_await messagesOf(message, chatId);
    const QStringList ids = idsOf(own ? std::move(rows) : sentByTheUser(std::move(rows), message));
    if (!ids.isEmpty())
        co_await _messageDAO.confirmRead(ids);
    co_await commitProcessing(std::move(message));
}

} // namespace vx
