/*
 * Carries messages, receipts, edits and deletions to the service through the registered HTTP
 * client. Fetching runs a local coroutine that turns the raw JSON into messages sorted by creation
 * time, on a worker thread when there are many. Both receipts go through one private method that
 * differs only in the status, and an edit goes through sendEdit with a fixed path and type. Work
 * that can throw before the request leaves is wrapped in a callable for deliver, so that its
 * exceptions end in the failure callback.
 */
#include "http/message_http_api.h"

#include "app_context/app_context_holder.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "utils/clock.h"
#include "utils/pending_resumes.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vx {

namespace {

// Outcome of one reading, either the messages or the exception that stopped it. It travels through
// a shared pointer, so passing it out of a QFuture copies no list.
struct ReadMessages
{
    QList<ServerMessage> messages;
    std::exception_ptr error;
};

// Never lets an exception out: whatever the mapper throws is kept in `error`. QtConcurrent carries
// only QException types across threads unchanged, so the caller rethrows the original on its own
// side instead.
std::shared_ptr<ReadMessages> readMessages(const nlohmann::ordered_json &data)
{
    auto read = std::make_shared<ReadMessages>();
    try {
        read->messages = readPayload<QList<ServerMessage>>(data);
        // Processors rely on the order of creation; equal times keep the service's order.
        std::stable_sort(read->messages.begin(), read->messages.end(),
                         [](const ServerMessage &a, const ServerMessage &b) {
                             // Strictly less, as std::stable_sort requires. Times 5, 3, 5 come out
                             // as 3, 5, 5, with the two fives in the order they arrived.
                             return a.createDate < b.createDate;
                         });
    } catch (...) {
        read->error = std::current_exception();
    }
    return read;
}

// Above this many, the messages are read on a worker thread: thousands of them come after a
// long absence and would hold the event loop.
constexpr std::size_t kReadOffLoop = 500;

// Each failure except "not found" leaves this coroutine as an exception, be it from the request or
// from the mapping.
QCoro::Task<QList<ServerMessage>> offlineMessages()
{
    // Declared outside the try block because it is read after it; only the request itself is
    // covered by the catch.
    nlohmann::ordered_json data;
    try {
        data = co_await httpClient()->processAuthenticatedRequest<nlohmann::ordered_json>(
            HttpRequestType::GET, QStringLiteral("message"));
    } catch (const NotFoundException &) {
        // The service's answer for an empty queue.
        co_return QList<ServerMessage>();
    }
    std::shared_ptr<ReadMessages> read;
    // 500 messages are still read here, 501 go to the worker. The array test comes first because
    // size() of a JSON object counts its members; an answer that is no array is left to
    // readMessages, which records the mapper's complaint.
    if (data.is_array() && data.size() > kReadOffLoop) {
        // Sure to end: the program's end waits for it.
        const PendingResume pending;
        // The JSON is moved into the task, so the worker has its own value and shares nothing with
        // this coroutine. `data` must not be read after this.
        QFuture<std::shared_ptr<ReadMessages>> reading
            = QtConcurrent::run(&readMessages, std::move(data));
        read = co_await reading;
    } else {
        read = readMessages(data);
    }
    // Both paths meet here, so a malformed answer throws the same exception whether it was read on
    // the worker or in place.
    if (read->error)
        std::rethrow_exception(read->error);
    // The list can be moved out because nothing uses `read` afterwards.
    co_return std::move(read->messages);
}

// The body of both receipts; "invisible" is the setting "invisibleMode".
ConfirmMessagesRequest confirmation(ServerMessageType status, QStringList confirmable,
                                    OrderedMap<QStringList> notifiable)
{
    ConfirmMessagesRequest request;
    request.status = status;
    request.confirmable = std::move(confirmable);
    request.notifiable = std::move(notifiable);
    // A setting that was never stored counts as false.
    request.invisible
        = appContext()->getSetting<bool>(QStringLiteral("invisibleMode")).value_or(false);
    return request;
}

// Reads the clock and the client version at the moment of the call, so it has to run when the edit
// is sent, not when it is requested.
Json editBody(const QString &receiver, const QString &content, const QString &messageId,
              const char *type)
{
    Json metadata = Json::object();
    metadata["id"] = messageId.toStdString();
    metadata["client-version"] = clientVersion().toStdString();
    Json body = Json::object();
    body["receiver"] = receiver.toStdString();
    body["content"] = content.toStdString();
    body["userTime"] = Clock::instance().nowMs();
    body["type"] = type;
    // The metadata is a string inside the body, not a nested object: {"id":"a"} is sent as
    // "{\"id\":\"a\"}". It must therefore be complete before it is dumped; a key added to
    // `metadata` later would not be sent.
    body["metadata"] = metadata.dump();
    return body;
}

} // namespace

QCoro::Task<> MessageHttpAPI::fetchOfflineMessages(AwaitedFailureCallback onFailure,
                                                   SuccessCallback<QList<ServerMessage>> onSuccess)
{
    // The coroutine is handed over uncalled; deliver starts it and passes on its result or its
    // exception.
    return deliver<QList<ServerMessage>>(offlineMessages, std::move(onSuccess),
                                         std::move(onFailure));
}

QCoro::Task<>
MessageHttpAPI::sendTextMessage(OrderedMap<CreateMessageRequest> requests,
                                FailureCallback onFailure,
                                SuccessCallback<QList<CreateMessageResponse>> onSuccess)
{
    // Request classes are written by the mapper: indented by one space.
    const QString body = json::toText(requests);
    return callApi<QList<CreateMessageResponse>>(HttpRequestType::POST,
                                                 QStringLiteral("message/list"), RequestBody(body),
                                                 std::move(onSuccess), std::move(onFailure));
}

// Common part of both receipts. The lists are taken by value, since the request is built only when
// deliver calls the lambda.
QCoro::Task<> MessageHttpAPI::confirm(ServerMessageType status, QStringList confirmable,
                                      OrderedMap<QStringList> notifiable,
                                      AwaitedFailureCallback onFailure,
                                      SuccessCallback<void> onSuccess)
{
    // The captures are const inside the lambda, so confirmation gets copies and a repeated call
    // would build the same lists again.
    return deliver<void>(
        [status, confirmable, notifiable] {
            // Built when sent, so that a missing context holder reaches the failure callback.
            const QString body = json::toText(confirmation(status, confirmable, notifiable));
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::PUT, QStringLiteral("message/protocol/status"), RequestBody(body));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> MessageHttpAPI::sendReceiveMessagesConfirmation(QStringList confirmable,
                                                              OrderedMap<QStringList> notifiable,
                                                              AwaitedFailureCallback onFailure,
                                                              SuccessCallback<void> onSuccess)
{
    return confirm(ServerMessageType::DELIVERED, std::move(confirmable), std::move(notifiable),
                   std::move(onFailure), std::move(onSuccess));
}

// The success callback comes first here, unlike in the delivery receipt, so that the remaining
// arguments can have defaults. The call below puts them back into the order of confirm.
QCoro::Task<> MessageHttpAPI::sendReadMessagesConfirmation(SuccessCallback<void> onSuccess,
                                                           QStringList confirmable,
                                                           OrderedMap<QStringList> notifiable,
                                                           AwaitedFailureCallback onFailure)
{
    return confirm(ServerMessageType::READ_CONFIRM, std::move(confirmable), std::move(notifiable),
                   std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> MessageHttpAPI::deleteMessages(QString receiver, QStringList messageIds,
                                             FailureCallback onFailure,
                                             SuccessCallback<void> onSuccess)
{
    // Built right away, unlike the receipts and edits: it depends on neither the clock nor the
    // settings.
    Json body = Json::object();
    body["messageIds"] = json::write(messageIds);
    body["receiver"] = receiver.toStdString();
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("message"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure));
}

// `type` is kept as a bare pointer until the body is built, so it must point to text that outlives
// the request, such as a string literal. The other arguments are captured as copies.
QCoro::Task<> MessageHttpAPI::sendEdit(QString path, QString receiver, QString content,
                                       QString messageId, const char *type,
                                       FailureCallback onFailure, SuccessCallback<void> onSuccess)
{
    return deliver<void>(
        [path, receiver, content, messageId, type] {
            // Built when sent: the time is the sending's, and a missing context holder
            // reaches the failure callback.
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::POST, path,
                RequestBody(editBody(receiver, content, messageId, type)));
        },
        std::move(onSuccess), std::move(onFailure));
}

// The receiver is the last parameter here but the second of sendEdit. All four texts are QString,
// so a mix-up in the order would still compile.
QCoro::Task<> MessageHttpAPI::editMessage(QString content, QString messageId,
                                          FailureCallback onFailure,
                                          SuccessCallback<void> onSuccess, QString receiver)
{
    return sendEdit(QStringLiteral("message"), std::move(receiver), std::move(content),
                    std::move(messageId), "MESSAGE_EDIT", std::move(onFailure),
                    std::move(onSuccess));
}

} // namespace vx
