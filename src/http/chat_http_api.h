#pragma once

#include "http/base/api_call.h"
#include "http/base/http_types.h"
#include "mappers/ordered_map.h"
#include "model/dto/chat_do.h"
#include "model/wire/messages.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// What updateChatByMap changes; only what is set travels.
struct ChatChanges
{
    std::optional<QString> alias;
    // The new owner's server id.
    std::optional<QString> admin;
    // The new picture, sent as the file part "avatar".
    std::optional<QByteArray> avatar;
};

// Group chats: creating and changing a group, its avatar, members, moderators and invitations,
// leaving and deleting it, answering an invitation, reporting, and group messages (encrypted by
// the caller with the group key). Stateless; every call uses the registered BaseHttpClient.
// Operations without callbacks let their failures reach the caller.
class ChatHttpAPI
{
public:
    // Multipart POST "chat": the field "chat" with {"alias", "members" (server id to that
    // member's copy of the group key, the caller's own included), "meesagesttl": null} and,
    // with an avatar, the file part "avatar". The answer's data object ("id", "alias", "admin",
    // "avatarRefId").
    static QCoro::Task<Json> createChat(QString alias, std::optional<QByteArray> avatar,
                                        OrderedMap<QString> members);

    // updateChatByMap with the row's alias and, when it has them, its avatar bytes.
    static QCoro::Task<Json> updateChat(ChatDO chat);

    // Multipart PUT "chat": the field "request" with {"id", then "alias" and "admin" when set}
    // and, with an avatar, the file part "avatar". The answer's data object.
    static QCoro::Task<Json> updateChatByMap(QString chatId, ChatChanges changes);

    // DELETE "chat/avatar" with the bare group id as the body.
    static QCoro::Task<> deleteChatAvatar(QString chatId);

    // GET chat/{chatId}: the group as a ChatDO. A NotFoundException reaches onNotFound, a
    // ForbiddenException onForbidden.
    static QCoro::Task<> getInfo(QString chatId, SuccessCallback<ChatDO> onSuccess,
                                 FailureCallback onFailure = {}, NotFoundForbiddenCases cases = {});

    // POST "chat/invite" with {"chatId", "users": new member's server id to its copy of the key}.
    static QCoro::Task<> addGroupMembers(QString chatId, OrderedMap<QString> users,
                                         FailureCallback onFailure,
                                         SuccessCallback<void> onSuccess);

    // POST / DELETE "chat/moderator" with {"chatId", "users"}.
    static QCoro::Task<> addModerators(QString chatId, QStringList userIds);
    static QCoro::Task<> deleteModerators(QString chatId, QStringList userIds);
    // DELETE "chat/member" with {"chatId", "users"}; `onSuccess` after the request.
    static QCoro::Task<> deleteMember(QString chatId, QStringList userIds,
                                      SuccessCallback<void> onSuccess);
    // DELETE "chat/invite" with {"chatId", "users"}: withdraws invitations.
    static QCoro::Task<> deleteInvite(QString chatId, QStringList userIds);
    // DELETE "chat/member" with {"chatId", "users": [ownServerId], "saveHistory"}: leaves.
    static QCoro::Task<> deleteSelf(QString chatId, bool saveHistory, QString ownServerId);

    // DELETE chat/{chatId}.
    static QCoro::Task<> deleteChat(QString chatId, FailureCallback onFailure,
                                    SuccessCallback<void> onSuccess, NotFoundCases cases);

    // POST "chat/accept" with {"receiver": chatId, "type": "CHAT_INVITE_ACCEPT"}.
    static QCoro::Task<> acceptInvite(QString chatId, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases);
    // The same with "CHAT_INVITE_REJECT".
    static QCoro::Task<> rejectInvite(QString chatId, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases);

    // POST "complaint/chat" with a ChatReportRequest. "Not found" reaches no callback at all.
    static QCoro::Task<> reportChat(QString chatId, QString reason, FailureCallback onFailure,
                                    SuccessCallback<void> onSuccess);

    // POST "chat/message/list": one request per group id; one answer per group.
    static QCoro::Task<> sendChatMessage(OrderedMap<CreateMessageRequest> requests,
                                         FailureCallback onFailure,
                                         SuccessCallback<QList<CreateMessageResponse>> onSuccess);

    // POST "chat/message": the new encrypted content of a group message, as a
    // CHAT_MESSAGE_EDIT.
    static QCoro::Task<> editMessage(QString content, QString messageId, FailureCallback onFailure,
                                     SuccessCallback<void> onSuccess, QString chatId);

    // DELETE "chat/message" with {"parentIds": the message ids, "chatId"}.
    static QCoro::Task<> deleteMessages(QString chatId, QStringList messageIds,
                                        FailureCallback onFailure, SuccessCallback<void> onSuccess);

private:
    static QCoro::Task<> usersRequest(HttpRequestType type, QString area, QString chatId,
                                      QStringList userIds);
    static QCoro::Task<> answerInvite(QString chatId, const char *type, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases);
};

} // namespace vx
