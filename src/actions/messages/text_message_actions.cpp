#include "actions/messages/text_message_actions.h"

#include "actions/messages/message_metadata.h"
#include "actions/messages/stored_metadata.h"
#include "http/chat_http_api.h"
#include "http/message_http_api.h"
#include "redux/store.h"
#include "utils/clock.h"

namespace vx {

namespace {

// The metadata text of a row as it travels: no local path (a forward of a file message copies
// its metadata), and the quote of a QUOTE row encrypted with the receiver's key in place of the
// plain one. A row that needs neither goes as it is stored.
QString requestMetadata(const MessageDO &row, const ContactState &receiver)
{
    const Json &stored = row.decodedMetadata();
    Json travelling = metadata::withoutLocalPaths(stored);
    if (row.type != MessageType::QUOTE)
        return travelling == stored ? row.metadata() : metadata::compact(travelling);
    const Json quote = stored.value(metadata::kQuote, Json());
    const QString plain
        = quote.is_string() ? QString::fromStdString(quote.get<std::string>()) : QString();
    travelling[metadata::kQuote]
        = AbstractMessageAction::encryptContent(plain, receiver).toStdString();
    return metadata::compact(travelling);
}

} // namespace

QCoro::Task<std::optional<AppState>> SendTextMessageAction::reduce()
{
    const auto [persons, groups, statics] = receiversByKind(contactList(), receivers, dbMessage);
    std::optional<QList<MessageDO>> stored;
    if (dbMessage)
        stored = QList<MessageDO> { *dbMessage };
    const auto sending = [&](QList<ContactState> kind) {
        return MessageSendingArgs { .storedRows = stored,
                                    .metadata = metadata,
                                    .receivers = std::move(kind),
                                    .text = text,
                                    .ttl = ttl,
                                    .type = type };
    };
    if (!persons.isEmpty())
        co_await store().dispatchFuture(SendPersonTextMessageAction(sending(persons)));
    if (!groups.isEmpty())
        co_await store().dispatchFuture(SendGroupChatTextMessageAction(sending(groups)));
    if (!statics.isEmpty())
        co_await store().dispatchFuture(SendPersonTextMessageAction(sending(statics)));
    co_return std::nullopt;
}

void SendPersonTextMessageAction::buildMessages()
{
    buildTextMessages(args().type, metadata());
}

QCoro::Task<>
SendPersonTextMessageAction::sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                                         FailureCallback onFailure)
{
    OrderedMap<CreateMessageRequest> requests;
    for (const ContactState &receiver : receivers()) {
        const MessageDO *row = rowOf(receiver.serverId);
        // A row that reached the service in an earlier attempt is not sent again.
        if (!row || row->status != MessageStatus::PENDING)
            continue;
        CreateMessageRequest request;
        request.pendingId = row->id;
        request.content = encryptContent(row->content.value_or(QString()), receiver);
        request.metadata = requestMetadata(*row, receiver);
        // A resend carries the time of the resend.
        request.userTime = Clock::instance().nowMs();
        request.ttl = args().ttl;
        requests.insert(receiver.serverId, std::move(request));
    }
    if (requests.isEmpty())
        co_return;
    // Arguments made in a co_await expression are destroyed wrongly by g++ 12: start the call
    // first.
    QCoro::Task<> sending = MessageHttpAPI::sendTextMessage(
        std::move(requests), std::move(onFailure), std::move(onSuccess));
    co_await std::move(sending);
}

void SendGroupChatTextMessageAction::buildMessages()
{
    Json rowMetadata = metadata();
    rowMetadata[metadata::kSender] = user().serverId.toStdString();
    buildTextMessages(args().type, rowMetadata);
}

QCoro::Task<>
SendGroupChatTextMessageAction::sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                                            FailureCallback onFailure)
{
    OrderedMap<CreateMessageRequest> requests;
    const MessageDO *first = dbMessages().isEmpty() ? nullptr : &dbMessages().first();
    for (const ContactState &group : receivers()) {
        const MessageDO *row = rowOf(group.serverId);
        if (!row || !first || row->status != MessageStatus::PENDING)
            continue;
        CreateMessageRequest request;
        request.pendingId = row->id;
        request.content = encryptContent(row->content.value_or(QString()), group);
        // Every row of a sending holds the same metadata.
        request.metadata = requestMetadata(*first, group);
        // A resend carries the time of the first attempt.
        if (first->userTime)
            request.userTime = first->userTime->toMSecsSinceEpoch();
        request.ttl = args().ttl;
        requests.insert(group.serverId, std::move(request));
    }
    if (requests.isEmpty())
        co_return;
    QCoro::Task<> sending = ChatHttpAPI::sendChatMessage(std::move(requests), std::move(onFailure),
                                                         std::move(onSuccess));
    co_await std::move(sending);
}

} // namespace vx
