/*
 * Turns each group chat operation into a path and a body and sends it through the shared client.
 * Creating and updating a group go out as multipart forms that answer a JSON object; the others
 * send JSON, plain text or no body at all. Methods with a failure callback return the task of
 * deliver, callApi or MessageHttpAPI::sendEdit, which take over the callbacks. Methods without one
 * let exceptions pass to whoever awaits the task.
 */
#include "http/chat_http_api.h"

#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "http/message_http_api.h"
#include "model/wire/chats.h"

namespace vx {

namespace {

Json textMap(const OrderedMap<QString> &map)
{
    // Starting from an object matters for an empty map: it is sent as {}, where a default Json
    // would be sent as null.
    Json object = Json::object();
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value.toStdString();
    return object;
}

// Takes `users` as finished JSON because its shape depends on the caller: addGroupMembers passes
// an object of id to key, usersRequest and deleteSelf pass an array of ids.
Json usersBody(const QString &chatId, Json users)
{
    Json body = Json::object();
    body["chatId"] = chatId.toStdString();
    body["users"] = std::move(users);
    return body;
}

// The whole form travels as JSON text inside a single multipart field. The field's name depends on
// the operation: "chat" when creating, "request" when updating.
MultipartUpload groupForm(const QString &field, const Json &form,
                          const std::optional<QByteArray> &avatar)
{
    MultipartUpload upload;
    upload.fields = { { field, QString::fromStdString(form.dump()) } };
    // Only an unset avatar leaves the file part out. An avatar that is set but holds no bytes is
    // still added, so a caller that wants to leave the picture alone must pass std::nullopt.
    if (avatar)
        upload.binaryFiles = { { QStringLiteral("avatar"), *avatar } };
    upload.groupKey = QStringLiteral("avatar");
    return upload;
}

QCoro::Task<Json> sendGroupForm(HttpRequestType type, MultipartUpload upload)
{
    Json data
        = co_await httpClient()->multipartData(QStringLiteral("chat"), type, std::move(upload));
    // An array, a string or null as the payload becomes a TypeError here, so createChat and
    // updateChatByMap hand out an object. Which members it has is not checked.
    if (!data.is_object())
        throw TypeError(QStringLiteral("The payload is no object"));
    co_return data;
}

QCoro::Task<ChatDO> chatInfo(QString chatId)
{
    const auto info = co_await httpClient()->processAuthenticatedRequest<ChatInfoResponse>(
        HttpRequestType::GET, QStringLiteral("chat/") + encodePathSegment(chatId));
    // The conversion runs inside the coroutine, so an exception from it ends the task just as a
    // failed request does, and getInfo has one path for both.
    co_return ChatDO::fromResponse(info);
}

} // namespace

QCoro::Task<Json> ChatHttpAPI::createChat(QString alias, std::optional<QByteArray> avatar,
                                          OrderedMap<QString> members)
{
    Json form = Json::object();
    form["alias"] = alias.toStdString();
    form["members"] = textMap(members);
    // The service reads this key so spelt.
    form["meesagesttl"] = nullptr;
    co_return co_await sendGroupForm(HttpRequestType::POST,
                                     groupForm(QStringLiteral("chat"), form, avatar));
}

// Copies only the alias and the avatar from the row. `admin` stays unset, so this way of updating
// does not send an owner.
QCoro::Task<Json> ChatHttpAPI::updateChat(ChatDO chat)
{
    ChatChanges changes;
    changes.alias = chat.alias;
    changes.avatar = chat.avatar;
    co_return co_await updateChatByMap(chat.serverId, std::move(changes));
}

QCoro::Task<Json> ChatHttpAPI::updateChatByMap(QString chatId, ChatChanges changes)
{
    // The id is written in any case, the rest only when set. For chat "g1" with only `admin` set
    // to "u2", the field holds {"id": "g1", "admin": "u2"}. An alias that is set but empty is sent
    // as "".
    Json form = Json::object();
    form["id"] = chatId.toStdString();
    if (changes.alias)
        form["alias"] = changes.alias->toStdString();
    if (changes.admin)
        form["admin"] = changes.admin->toStdString();
    co_return co_await sendGroupForm(HttpRequestType::PUT,
                                     groupForm(QStringLiteral("request"), form, changes.avatar));
}

// updateChatByMap leaves out an avatar that is not set, so it cannot express removal; that needs
// this separate request.
QCoro::Task<> ChatHttpAPI::deleteChatAvatar(QString chatId)
{
    co_await httpClient()->processAuthenticatedRequest<void>(
        HttpRequestType::DELETE, QStringLiteral("chat/avatar"), RequestBody(chatId));
}

QCoro::Task<> ChatHttpAPI::getInfo(QString chatId, SuccessCallback<ChatDO> onSuccess,
                                   FailureCallback onFailure, NotFoundForbiddenCases cases)
{
    // The lambda is not a coroutine itself. It passes a copy of the id to chatInfo, whose frame
    // then owns it, so the running request does not depend on the lambda's captures.
    return deliver<ChatDO>([chatId] { return chatInfo(chatId); }, std::move(onSuccess),
                           std::move(onFailure),
                           { onError<NotFoundException>(std::move(cases.onNotFound)),
                             onError<ForbiddenException>(std::move(cases.onForbidden)) });
}

QCoro::Task<> ChatHttpAPI::addGroupMembers(QString chatId, OrderedMap<QString> users,
                                           FailureCallback onFailure,
                                           SuccessCallback<void> onSuccess)
{
    const Json body = usersBody(chatId, textMap(users));
    return callApi<void>(HttpRequestType::POST, QStringLiteral("chat/invite"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure));
}

// `area` is the last part of the path: "moderator" with the ids "u1" and "u2" goes to
// "chat/moderator" with "users": ["u1", "u2"]. An empty list is not filtered out, so the request
// is sent all the same.
QCoro::Task<> ChatHttpAPI::usersRequest(HttpRequestType type, QString area, QString chatId,
                                        QStringList userIds)
{
    co_await httpClient()->processAuthenticatedRequest<void>(
        type, QStringLiteral("chat/") + area, RequestBody(usersBody(chatId, json::write(userIds))));
}

QCoro::Task<> ChatHttpAPI::addModerators(QString chatId, QStringList userIds)
{
    return usersRequest(HttpRequestType::POST, QStringLiteral("moderator"), std::move(chatId),
                        std::move(userIds));
}

QCoro::Task<> ChatHttpAPI::deleteModerators(QString chatId, QStringList userIds)
{
    return usersRequest(HttpRequestType::DELETE, QStringLiteral("moderator"), std::move(chatId),
                        std::move(userIds));
}

QCoro::Task<> ChatHttpAPI::deleteMember(QString chatId, QStringList userIds,
                                        SuccessCallback<void> onSuccess)
{
    // An exception here leaves the coroutine before `onSuccess` is called and reaches the awaiting
    // caller, as there is no failure callback.
    co_await usersRequest(HttpRequestType::DELETE, QStringLiteral("member"), std::move(chatId),
                          std::move(userIds));
    co_await onSuccess();
}

QCoro::Task<> ChatHttpAPI::deleteInvite(QString chatId, QStringList userIds)
{
    return usersRequest(HttpRequestType::DELETE, QStringLiteral("invite"), std::move(chatId),
                        std::move(userIds));
}

QCoro::Task<> ChatHttpAPI::deleteSelf(QString chatId, bool saveHistory, QString ownServerId)
{
    // Uses the same verb and path as deleteMember, but with the own id as the single user and the
    // additional key "saveHistory". usersRequest has no place for that key, so the request is sent
    // directly.
    Json body = usersBody(chatId, json::write(QStringList { ownServerId }));
    body["saveHistory"] = saveHistory;
    co_await httpClient()->processAuthenticatedRequest<void>(
        HttpRequestType::DELETE, QStringLiteral("chat/member"), RequestBody(body));
}

QCoro::Task<> ChatHttpAPI::deleteChat(QString chatId, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    return callApi<void>(HttpRequestType::DELETE, ApiPath(QStringLiteral("chat/"), chatId),
                         std::nullopt, std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

// Shared by accepting and rejecting, which differ in "type" alone. The group id goes under
// "receiver". `type` is copied into the JSON before this function returns, so the pointer need not
// outlive the call.
QCoro::Task<> ChatHttpAPI::answerInvite(QString chatId, const char *type, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    Json body = Json::object();
    body["receiver"] = chatId.toStdString();
    body["type"] = type;
    return callApi<void>(HttpRequestType::POST, QStringLiteral("chat/accept"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> ChatHttpAPI::acceptInvite(QString chatId, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    return answerInvite(std::move(chatId), "CHAT_INVITE_ACCEPT", std::move(onFailure),
                        std::move(onSuccess), std::move(cases));
}

QCoro::Task<> ChatHttpAPI::rejectInvite(QString chatId, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    return answerInvite(std::move(chatId), "CHAT_INVITE_REJECT", std::move(onFailure),
                        std::move(onSuccess), std::move(cases));
}

QCoro::Task<> ChatHttpAPI::reportChat(QString chatId, QString reason, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess)
{
    // A request class: the mapper's indented text.
    const QString body = json::toText(ChatReportRequest { chatId, reason });
    // The empty CaseCallback takes NotFoundException out of the general failure route; without
    // this entry it would go to `onFailure`.
    return callApi<void>(HttpRequestType::POST, QStringLiteral("complaint/chat"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(CaseCallback()) });
}

// All groups share one HTTP request, so a failure of that request is reported once for the whole
// batch and not per group.
QCoro::Task<> ChatHttpAPI::sendChatMessage(OrderedMap<CreateMessageRequest> requests,
                                           FailureCallback onFailure,
                                           SuccessCallback<QList<CreateMessageResponse>> onSuccess)
{
    const QString body = json::toText(requests);
    return callApi<QList<CreateMessageResponse>>(
        HttpRequestType::POST, QStringLiteral("chat/message/list"), RequestBody(body),
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> ChatHttpAPI::editMessage(QString content, QString messageId,
                                       FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                       QString chatId)
{
    // sendEdit takes the chat id first, then the content and the message id, while this method has
    // the chat id last. All three are QString, so a swapped pair would still compile.
    return MessageHttpAPI::sendEdit(QStringLiteral("chat/message"), std::move(chatId),
                                    std::move(content), std::move(messageId), "CHAT_MESSAGE_EDIT",
                                    std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> ChatHttpAPI::deleteMessages(QString chatId, QStringList messageIds,
                                          FailureCallback onFailure,
                                          SuccessCallback<void> onSuccess)
{
    Json body = Json::object();
    // The ids of the messages to delete go under "parentIds"; the group they belong to is named
    // separately by "chatId".
    body["parentIds"] = json::write(messageIds);
    body["chatId"] = chatId.toStdString();
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("chat/message"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
