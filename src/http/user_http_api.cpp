/*
 * Turns account, contact and avatar requests into calls on the shared HTTP client. The
 * callback-style methods are not coroutines themselves: they hand the work to deliver or callApi
 * together with the callbacks. The coroutines behind them do the awaiting and let exceptions
 * travel up, whereas the avatar download path stops them and answers with none or false. Nothing
 * is kept between calls; the order within one call comes from its co_awaits.
 */
#include "http/user_http_api.h"

#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "system/caches_locator.h"
#include "system/private_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx {

namespace {

const QString kUserPath = QStringLiteral("user");
const QString kAvatarPath = QStringLiteral("user/avatar");

QString userPath(const QString &serverId)
{
    return QStringLiteral("user/") + encodePathSegment(serverId);
}

// A missing value becomes a JSON null, so the key itself stays in the object: a user without an
// avatar gets the info {"avatarId": null}.
Json nullable(const std::optional<QString> &value)
{
    return value ? json::write(*value) : Json();
}

} // namespace

ContactDO UserHttpAPI::contactOf(const ContactInfoResponse &response)
{
    ContactDO contact = ContactDO::fromResponse(response);
    contact.setInfo(Json { { "avatarId", nullable(response.avatarId) } });
    contact.setOptions(Json { { "publicKey", nullable(response.publicKey) } });
    return contact;
}

QCoro::Task<> UserHttpAPI::createNew(RegistrationRequest request, FailureCallback onFailure,
                                     SuccessCallback<RegistrationResponse> onSuccess,
                                     BadRequestCases cases)
{
    return deliver<RegistrationResponse>(
        [request] {
            // The body is made from the lambda's own copy of the request, so the caller's object
            // need not live until this runs.
            return httpClient()->processNotAuthenticatedRequest<RegistrationResponse>(
                RequestBody(json::toText(request)));
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<BadRequestException>(std::move(cases.onBadRequest)) });
}

QCoro::Task<> UserHttpAPI::getOwnInfo(SuccessCallback<ContactInfoResponse> onSuccess,
                                      FailureCallback onFailure)
{
    // A GET carries no body, hence the std::nullopt in its place.
    return callApi<ContactInfoResponse>(HttpRequestType::GET, kUserPath, std::nullopt,
                                        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> UserHttpAPI::updateUser(UpdateUserRequest request, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, ForbiddenCases cases)
{
    // Without `onForbidden` a refusal reaches no callback at all.
    return callApi<void>(HttpRequestType::PUT, kUserPath, RequestBody(json::toText(request)),
                         std::move(onSuccess), std::move(onFailure),
                         { onError<ForbiddenException>(std::move(cases.onForbidden)) });
}

// The id is taken by value because a coroutine copies its parameters into its frame; a reference
// could dangle once the first co_await suspends.
QCoro::Task<ContactDO> UserHttpAPI::fetchInfo(QString serverId)
{
    co_return contactOf(co_await httpClient()->processAuthenticatedRequest<ContactInfoResponse>(
        HttpRequestType::GET, userPath(serverId)));
}

QCoro::Task<> UserHttpAPI::getInfo(QString serverId, SuccessCallback<ContactDO> onSuccess,
                                   FailureCallback onFailure, NotFoundCases cases)
{
    // The lambda is no coroutine: it copies the id into fetchInfo's frame and returns the task, so
    // nothing reads its capture after that.
    return deliver<ContactDO>([serverId] { return fetchInfo(serverId); }, std::move(onSuccess),
                              std::move(onFailure),
                              { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

// Runs two requests one after the other, since the avatar id comes from the first answer. A failed
// user request throws and ends the whole call; a failed avatar download only gives none, so the
// contact is still returned.
QCoro::Task<ContactDO> UserHttpAPI::fetchFullInfo(QString serverId)
{
    const auto info = co_await httpClient()->processAuthenticatedRequest<ContactInfoResponse>(
        HttpRequestType::GET, userPath(serverId));
    ContactDO contact = ContactDO::fromResponse(info);
    contact.setInfo(Json { { "avatarId", nullable(info.avatarId) } });
    // A present but empty id counts as no avatar: it stays in the info set above but starts no
    // download.
    if (info.avatarId && !info.avatarId->isEmpty())
        contact.avatar = co_await getAvatar(*info.avatarId);
    co_return contact;
}

QCoro::Task<> UserHttpAPI::getFullInfo(QString serverId, FailureCallback onFailure,
                                       SuccessCallback<ContactDO> onSuccess, NotFoundCases cases)
{
    return deliver<ContactDO>([serverId] { return fetchFullInfo(serverId); }, std::move(onSuccess),
                              std::move(onFailure),
                              { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<std::optional<qint64>> UserHttpAPI::fetchLastVisit(QString serverId)
{
    // Takes the raw JSON rather than a parsed response, so that an answer without data can be
    // returned as none before json::read sees it.
    const Json data = co_await httpClient()->authenticatedData(HttpRequestType::GET,
                                                               userPath(serverId), std::nullopt);
    if (data.is_null())
        co_return std::nullopt;
    co_return json::read<ContactInfoResponse>(data).lastActivity;
}

QCoro::Task<> UserHttpAPI::getLastVisitDate(QString serverId, FailureCallback onFailure,
                                            SuccessCallback<std::optional<qint64>> onSuccess)
{
    return deliver<std::optional<qint64>>([serverId] { return fetchLastVisit(serverId); },
                                          std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<std::optional<QByteArray>> UserHttpAPI::getAvatar(QString avatarId)
{
    const QString parent
        = QDir(CachesLocator::getCacheDirectory()).filePath(QStringLiteral("httptmp"));
    if (!makePrivatePath(parent))
        co_return std::nullopt;
    // The XXXXXX is replaced by random characters, so two downloads running at once do not write
    // to the same folder.
    const QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("avatar-XXXXXX")));
    if (!folder.isValid())
        co_return std::nullopt;
    // Awaiting here, instead of passing the task on, keeps the folder alive until the bytes are
    // read; its destructor then removes the directory and the file in it.
    co_return co_await fetchAvatar(avatarId, folder.filePath(QStringLiteral("avatar")));
}

QCoro::Task<std::optional<QByteArray>> UserHttpAPI::fetchAvatar(QString avatarId,
                                                                QString targetPath)
{
    const bool saved = co_await saveAvatar(avatarId, targetPath);
    if (!saved)
        co_return std::nullopt;
    QFile file(targetPath);
    // The size on disk is checked before anything is read, which bounds the memory readAll takes.
    // The limit itself is allowed: 16777216 bytes pass, 16777217 give none.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxAvatarBytes)
        co_return std::nullopt;
    co_return file.readAll();
}

QCoro::Task<bool> UserHttpAPI::saveAvatar(QString avatarId, QString targetPath)
{
    // Whatever is thrown ends here, so the caller sees just false and cannot tell a refused
    // download from one that was too large.
    try {
        const DownloadOptions options { .maxBytes = kMaxAvatarBytes };
        co_await httpClient()->saveFile(kAvatarPath, avatarId, targetPath, options);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<QString> UserHttpAPI::uploadAvatar(QByteArray image, QStringList receiverIds)
{
    MultipartUpload upload;
    // A form field holds text, so the whole receiver list goes in as one compact JSON text.
    upload.fields = { { QStringLiteral("receivers"),
                        json::text(json::write(receiverIds), JsonTextForm::Compact) } };
    upload.binaryFiles = { { QStringLiteral("file"), std::move(image) } };
    const Json data
        = co_await httpClient()->multipartData(kAvatarPath, HttpRequestType::POST, upload);
    // An answer that is not an object takes end() here. The tests below run left to right, so id
    // is dereferenced only once it points at a member. The member must also be a string:
    // {"avatarRefId": 7} throws like an answer without it.
    const auto id = data.is_object() ? data.find("avatarRefId") : data.end();
    if (!data.is_object() || id == data.end() || !id->is_string())
        throw TypeError(QStringLiteral("The answer holds no avatar id"));
    co_return QString::fromStdString(id->get<std::string>());
}

QCoro::Task<> UserHttpAPI::sendAvatarDeletion(QStringList receiverIds)
{
    // Only the ForbiddenException is absorbed; other exceptions leave the coroutine and are left
    // to the deliver call in deleteAvatar.
    try {
        co_await httpClient()->processAuthenticatedRequest<void>(
            HttpRequestType::DELETE, kAvatarPath, RequestBody(json::write(receiverIds)));
    } catch (const ForbiddenException &) {
        // There is no avatar left to delete, which is what the caller wanted.
    }
}

QCoro::Task<> UserHttpAPI::deleteAvatar(QStringList receiverIds, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess)
{
    return deliver<void>([receiverIds] { return sendAvatarDeletion(receiverIds); },
                         std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
