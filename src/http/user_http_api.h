#pragma once

#include "http/base/api_call.h"
#include "model/dto/contact_do.h"
#include "model/wire/contacts.h"
#include "model/wire/user.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The own account (registration, own data, avatar) and other users' public data and avatars.
// Stateless; every call uses the registered BaseHttpClient and hands its outcome to the
// callbacks (api_call.h).
class UserHttpAPI
{
public:
    // POST "/api/server/user" without authorization: a new account. A BadRequestException goes
    // to `onBadRequest`, everything else to `onFailure`.
    static QCoro::Task<> createNew(RegistrationRequest request, FailureCallback onFailure,
                                   SuccessCallback<RegistrationResponse> onSuccess,
                                   BadRequestCases cases);

    // GET "user": the own account, private key included.
    static QCoro::Task<> getOwnInfo(SuccessCallback<ContactInfoResponse> onSuccess,
                                    FailureCallback onFailure);

    // PUT "user". A ForbiddenException reaches `onForbidden` when given, else nothing.
    static QCoro::Task<> updateUser(UpdateUserRequest request, FailureCallback onFailure,
                                    SuccessCallback<void> onSuccess, ForbiddenCases cases = {});

    // GET user/{serverId}: the user as a contact row with the info {"avatarId"} and the options
    // {"publicKey"}.
    static QCoro::Task<> getInfo(QString serverId, SuccessCallback<ContactDO> onSuccess,
                                 FailureCallback onFailure = {}, NotFoundCases cases = {});

    // GET user/{serverId} and then its avatar, when it has one: the contact row with the info
    // {"avatarId"} and the avatar bytes. The success callback runs after both.
    static QCoro::Task<> getFullInfo(QString serverId, FailureCallback onFailure,
                                     SuccessCallback<ContactDO> onSuccess,
                                     NotFoundCases cases = {});

    // GET user/{serverId}: its last activity (epoch ms), or none when the answer had no data.
    static QCoro::Task<> getLastVisitDate(QString serverId, FailureCallback onFailure,
                                          SuccessCallback<std::optional<qint64>> onSuccess);

    // The largest avatar picture taken; a longer answer fails like a broken one.
    static constexpr qint64 kMaxAvatarBytes = 16LL << 20;

    // The avatar's bytes, streamed through a temporary file of its own that is gone afterwards;
    // none on any failure.
    static QCoro::Task<std::optional<QByteArray>> getAvatar(QString avatarId);
    // The avatar streamed into `targetPath` (BaseHttpClient::saveFile: a temporary file beside it
    // renamed into place when whole) and read back from there; none on any failure, which leaves
    // nothing at the target.
    static QCoro::Task<std::optional<QByteArray>> fetchAvatar(QString avatarId, QString targetPath);
    // The avatar streamed into `targetPath` as fetchAvatar does; false on any failure.
    static QCoro::Task<bool> saveAvatar(QString avatarId, QString targetPath);

    // Multipart POST "user/avatar": the new avatar, told to `receiverIds`. Gives the new avatar
    // id; failures reach the caller.
    static QCoro::Task<QString> uploadAvatar(QByteArray image, QStringList receiverIds);

    // DELETE "user/avatar", told to `receiverIds`. A ForbiddenException counts as success.
    static QCoro::Task<> deleteAvatar(QStringList receiverIds, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess);

    // The contact row of a user's public data: info {"avatarId"}, options {"publicKey"}.
    static ContactDO contactOf(const ContactInfoResponse &response);

private:
    static QCoro::Task<ContactDO> fetchInfo(QString serverId);
    static QCoro::Task<ContactDO> fetchFullInfo(QString serverId);
    static QCoro::Task<std::optional<qint64>> fetchLastVisit(QString serverId);
    static QCoro::Task<> sendAvatarDeletion(QStringList receiverIds);
};

} // namespace vx
