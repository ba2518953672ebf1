#pragma once

#include "http/base/api_call.h"
#include "mappers/ordered_map.h"
#include "model/wire/messages.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

namespace vx {

// Person-to-person messages: sending, editing and deleting texts, the server messages queued
// while the program was off, and delivery and read receipts. Stateless; every call uses the
// registered BaseHttpClient and hands its outcome to the callbacks (api_call.h).
class MessageHttpAPI
{
public:
    // GET "message": the queued server messages, earliest first. The service answers "not
    // found" for an empty queue, which gives an empty list. Both callbacks are awaited.
    static QCoro::Task<> fetchOfflineMessages(AwaitedFailureCallback onFailure,
                                              SuccessCallback<QList<ServerMessage>> onSuccess);

    // POST "message/list": one request per receiver's server id; one answer per receiver.
    static QCoro::Task<> sendTextMessage(OrderedMap<CreateMessageRequest> requests,
                                         FailureCallback onFailure,
                                         SuccessCallback<QList<CreateMessageResponse>> onSuccess);

    // PUT "message/protocol/status" with DELIVERED: `confirmable` are acknowledged, the
    // senders in `notifiable` learn of theirs. The failure callback is awaited.
    static QCoro::Task<> sendReceiveMessagesConfirmation(QStringList confirmable,
                                                         OrderedMap<QStringList> notifiable,
                                                         AwaitedFailureCallback onFailure,
                                                         SuccessCallback<void> onSuccess);

    // The same with READ_CONFIRM.
    static QCoro::Task<> sendReadMessagesConfirmation(SuccessCallback<void> onSuccess,
                                                      QStringList confirmable = {},
                                                      OrderedMap<QStringList> notifiable = {},
                                                      AwaitedFailureCallback onFailure = {});

    // DELETE "message" with {"messageIds", "receiver"}.
    static QCoro::Task<> deleteMessages(QString receiver, QStringList messageIds,
                                        FailureCallback onFailure, SuccessCallback<void> onSuccess);

    // POST "message": the new encrypted content of a sent message, as a MESSAGE_EDIT.
    static QCoro::Task<> editMessage(QString content, QString messageId, FailureCallback onFailure,
                                     SuccessCallback<void> onSuccess, QString receiver);

    // POSTs the compact edit body shared with group edits to `path`: "receiver", "content",
    // "userTime" (when sent), "type", and "metadata" as the text of {"id", "client-version"}.
    static QCoro::Task<> sendEdit(QString path, QString receiver, QString content,
                                  QString messageId, const char *type, FailureCallback onFailure,
                                  SuccessCallback<void> onSuccess);

private:
    static QCoro::Task<> confirm(ServerMessageType status, QStringList confirmable,
                                 OrderedMap<QStringList> notifiable,
                                 AwaitedFailureCallback onFailure, SuccessCallback<void> onSuccess);
};

} // namespace vx
