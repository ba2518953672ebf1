/*
 * Keeps the own account's keys, personal id, alias and avatar in step between the service, the
 * database row and the store's state. Each reduce() is a coroutine that returns nullopt, so state
 * changes travel through separately dispatched reducers, not through its result. Where a request
 * is sent, its answer is checked before the row is written, and any reducer follows the row. After
 * a fetch of the account, ActualizeAccountDataAction waits for UpdatePersonalIdAction and then
 * hands both views of the account to CheckAccountKeysAction.
 */
#include "actions/account/account_actions.h"

#include "actions/account/own_avatar_files.h"
#include "db/dao/service_dao.h"
#include "db/db_provider.h"
#include "http/base/call_outcome.h"
#include "http/user_http_api.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/exception.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QFile>

namespace vx {

namespace {

// An absent value and an empty string both count as missing, so a key stored as "" is treated like
// no key.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Sends the upload of the account's keys; true when the service took it. A forbidden answer logs
// that the pair is immutable, any other failure is logged as it is.
QCoro::Task<bool> uploadKeys(const StateAccessor *action, UpdateUserRequest request)
{
    CallOutcome<> accepted;
    // The raw action pointer stays valid because both callers pass `this` and await uploadKeys
    // before they finish.
    const FailureCallback onFailure = [action](std::exception_ptr error, const QStringList &stack) {
        action->logError(error, stack);
    };
    ForbiddenCases cases;
    cases.onForbidden = [action] {
        action->logger().e(QStringLiteral("RSA key pair is immutable"));
    };
    co_await UserHttpAPI::updateUser(std::move(request), onFailure, accepted.success(),
                                     std::move(cases));
    co_return accepted.succeeded();
}

} // namespace

QCoro::Task<std::optional<AppState>> ActualizeAccountDataAction::reduce()
{
    CallOutcome<ContactInfoResponse> answer;
    const FailureCallback onFailure = [this](std::exception_ptr error, const QStringList &stack) {
        logError(error, stack);
    };
    co_await UserHttpAPI::getOwnInfo(answer.success(), onFailure);
    // The failure is already logged by onFailure; without an answer neither the id nor the keys
    // can be compared.
    if (!answer.succeeded())
        co_return std::nullopt;
    // Refers into `answer`, which lives in the coroutine frame until the end. The key check below
    // gets its own copy, since it may outlive this call.
    const ContactInfoResponse &own = *answer.value;
    // Compared with the id in the state, not the one in `user`. UpdatePersonalIdAction ignores an
    // absent id, so a mismatch of that kind never erases the stored one.
    if (own.personalId != state().user.personalId) {
        UpdatePersonalIdAction update { .personalId = own.personalId };
        // Awaited, so that the id's write is over before the key check, which may write to the
        // same row, is dispatched.
        co_await store().dispatchFuture(std::move(update));
    }
    store().dispatch(CheckAccountKeysAction({ .user = user, .server = own }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> CheckAccountKeysAction::reduce()
{
    // Both halves must be there: a row with only one of them counts as having no pair and goes on
    // to the restore or generate branch.
    const bool hasLocalPair = present(user.publicKey) && present(user.privateKey);
    if (hasLocalPair) {
        if (present(server.privateKey))
            co_return std::nullopt;
        UpdateUserRequest request;
        // Only the private key is sent, encrypted under the user id, which is also the key the
        // restore branch below decrypts with.
        request.privateKey
            = co_await VantreluxCryptoUtils::encryptString(*user.privateKey, user.userId);
        // The result is not needed: the row already holds the pair, so success and refusal leave
        // the same local data.
        co_await uploadKeys(this, std::move(request));
        co_return std::nullopt;
    }
    // The service's public key decides between restoring and generating. A public key without its
    // private half throws instead of falling through, because generating would upload a different
    // public key over it.
    if (present(server.publicKey)) {
        // A restore on another machine: the service's pair becomes the local one.
        if (!present(server.privateKey))
            throw StateError(QStringLiteral("The service holds no private key"));
        const QString privateKey
            = co_await VantreluxCryptoUtils::decryptString(*server.privateKey, user.userId);
        Json keys = Json::object();
        keys["privateKey"] = privateKey.toStdString();
        keys["publicKey"] = server.publicKey->toStdString();
        co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(keys));
        co_return std::nullopt;
    }
    // No usable pair on either side. The row later gets the private key as plain PEM, the service
    // only its encrypted form.
    const RsaKeyPair pair = co_await VantreluxCryptoUtils::generateKeyPair();
    const QString publicPem = VantreluxCryptoUtils::encodePublicKeyToPem(pair.publicKey);
    const QString privatePem = VantreluxCryptoUtils::encodePrivateKeyToPem(pair.privateKey);
    UpdateUserRequest request;
    request.publicKey = publicPem;
    request.privateKey = co_await VantreluxCryptoUtils::encryptString(privatePem, user.userId);
    const bool uploaded = co_await uploadKeys(this, std::move(request));
    // Storing the pair after a refused upload would mislead the next check: it would find a local
    // pair and send only the private key, so the service would never get the public one.
    if (!uploaded)
        co_return std::nullopt;
    Json keys = Json::object();
    keys["privateKey"] = privatePem.toStdString();
    keys["publicKey"] = publicPem.toStdString();
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(keys));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdatePersonalIdAction::reduce()
{
    if (!personalId)
        co_return std::nullopt;
    Json fields = Json::object();
    fields["personalId"] = personalId->toStdString();
    // The row comes before the state: if this write throws, neither reducer runs and the old id
    // stays in use.
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
    store().dispatch(UpdatePersonalIdReducer({ .personalId = personalId }));
    store().dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("currentPersonalId"), .value = personalId->toStdString() }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateUserAliasAction::reduce()
{
    CallOutcome<> renamed;
    const FailureCallback onFailure = [this](std::exception_ptr error, const QStringList &stack) {
        logError(error, stack);
    };
    UpdateUserRequest request;
    request.alias = alias;
    // A forbidden answer changes nothing and is not logged.
    co_await UserHttpAPI::updateUser(std::move(request), onFailure, renamed.success());
    if (!renamed.succeeded())
        co_return std::nullopt;
    // From here the service has the new alias, and the local copies follow it, row first.
    Json fields = Json::object();
    fields["alias"] = alias.toStdString();
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
    store().dispatch(UpdateUserAliasReducer({ .alias = alias }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UploadUserAvatarAction::reduce()
{
    // Takes the list's `contacts` only, while DeleteUserAvatarAction goes through allContacts().
    QStringList receivers;
    for (const ContactRef &contact : contactList().contacts)
        receivers.append(contact->serverId);
    // A failure here fails the action before anything local changed.
    const QString avatarId = co_await UserHttpAPI::uploadAvatar(avatar, receivers);
    Json fields = Json::object();
    fields["avatarRefId"] = avatarId.toStdString();
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
    const QString folder = co_await DBProvider::retrieveDirectory();
    // Must come before the new file is written: run afterwards, it would find the new file equal
    // to `avatar` and delete it too. Setting an earlier picture again thus leaves one copy, under
    // the new name.
    own_avatar_files::removeEqual(folder, avatar);
    store().dispatch(UpdateAvatarReducer({ .avatar = avatar, .avatarId = avatarId }));
    // By now the service, the row and the state have the new avatar, so a history file that cannot
    // be written is only a warning.
    if (path && !path->isEmpty() && !own_avatar_files::write(*path, avatar))
        logger().w(QStringLiteral("Cannot write the own avatar's history file"));
    // Runs after the write, so that the new file counts among the three that are kept.
    own_avatar_files::normalize(folder);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteUserAvatarAction::reduce()
{
    QStringList receivers;
    for (const ContactRef &contact : contactList().allContacts())
        receivers.append(contact->serverId);
    CallOutcome<> deleted;
    const FailureCallback onFailure = [this](std::exception_ptr error, const QStringList &stack) {
        logError(error, stack);
    };
    co_await UserHttpAPI::deleteAvatar(receivers, onFailure, deleted.success());
    if (!deleted.succeeded())
        co_return std::nullopt;
    Json fields = Json::object();
    // The row gets a JSON null and the state an empty id; present() reads either form as no
    // avatar.
    fields["avatarRefId"] = nullptr;
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
    store().dispatch(UpdateAvatarReducer({ .avatar = std::nullopt, .avatarId = QString() }));
    // Deleted only after the service confirmed, so a failed request leaves the picture on disk.
    if (path && !path->isEmpty())
        QFile::remove(*path);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ActualizeOwnAvatar::reduce()
{
    // Nothing to download: the row and the state are cleared, and the history files are left
    // alone.
    if (!present(avatarId)) {
        Json fields = Json::object();
        fields["avatarRefId"] = nullptr;
        co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
        store().dispatch(UpdateAvatarReducer({ .avatar = std::nullopt, .avatarId = QString() }));
        co_return std::nullopt;
    }
    const QString folder = co_await DBProvider::retrieveDirectory();
    // Streamed straight into its history file, whole or not at all.
    const std::optional<QByteArray> bytes
        = co_await UserHttpAPI::fetchAvatar(*avatarId, own_avatar_files::newFileName(folder));
    if (!bytes)
        throw StateError(QStringLiteral("The own avatar did not download"));
    Json fields = Json::object();
    fields["avatarRefId"] = avatarId->toStdString();
    co_await ServiceDAO().updateFields(ServiceDAO::kUserRow, std::move(fields));
    // The download already lies in this folder under a fresh name, so trimming now counts it as
    // one of the three.
    own_avatar_files::normalize(folder);
    store().dispatch(UpdateAvatarReducer({ .avatar = *bytes, .avatarId = *avatarId }));
    co_return std::nullopt;
}

} // namespace vx
