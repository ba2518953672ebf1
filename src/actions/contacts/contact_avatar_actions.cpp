#include "actions/contacts/contact_avatar_actions.h"

#include "actions/groups/avatar_cache.h"
#include "app_context/app_context_holder.h"
#include "context/avatar_files.h"
#include "context/download_manager.h"
#include "db/dao/contact_dao.h"
#include "http/base/call_outcome.h"
#include "http/user_http_api.h"
#include "model/contact_color.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

std::optional<QString> storedAvatarId(const ContactDO &row)
{
    const Json id = row.getInfo().value("avatarId", Json());
    if (!id.is_string())
        return std::nullopt;
    return QString::fromStdString(id.get<std::string>());
}

// The user chose the chat's picture: the service's avatar is not applied.
bool hasOwnPicture(const ContactDO &row)
{
    return row.getOptionsOrDefault<bool>(QStringLiteral("customAvatar")) == true;
}

// A download-manager task: an unknown user becomes a TEMPORARY contact; its picture goes into
// the cache, not into the row.
QCoro::Task<bool> loadTemporaryContact(QString id)
{
    CallOutcome<ContactDO> outcome;
    co_await UserHttpAPI::getFullInfo(id, outcome.failure(), outcome.success());
    // The store may be gone by now (sign-out, the end of the program).
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        co_return false;
    if (outcome.failed()) {
        logErrorInterceptor(store->logger(), QStringLiteral("LoadTemporaryContactAction"),
                            outcome.error, outcome.stack);
        co_return false;
    }
    if (!outcome.succeeded())
        co_return false;
    ContactDO row = *outcome.value;
    row.type = enumText(ContactType::TEMPORARY);
    row.color = contactColorText(randomContactColor());
    const ContactState contact = ContactState::fromModel(row);
    if (row.avatar && !row.avatar->isEmpty())
        co_await AvatarCacheMixin::createAvatarFile(storedAvatarId(row), row.avatar);
    row.avatar.reset();
    co_await ContactDAO().insert(row);
    store->dispatch(AddContactReducer({ .contact = contact }));
    co_return true;
}

void queueTask(const QString &id, DownloadManager::CustomJob job)
{
    ServiceRegistry::instance().get<DownloadManager>()->createCustomTask(id, std::move(job));
}

} // namespace

QCoro::Task<std::optional<AppState>> UpdateAvatarAction::reduce()
{
    const ContactDAO rows;
    const std::optional<ContactDO> row = co_await rows.findById(serverId);
    if (!row || hasOwnPicture(*row))
        co_return std::nullopt;
    const std::optional<QString> previousId = storedAvatarId(*row);
    const std::optional<QString> currentId = storedAvatar ? previousId : avatarId;
    if (storedAvatar && !currentId)
        throw StateError(QStringLiteral("No stored avatar id to download"));
    std::optional<QByteArray> bytes;
    if (currentId) {
        // Streamed into the picture file, whole or not at all.
        bytes = co_await AvatarCacheMixin::downloadAvatar(*currentId);
        if (!bytes || bytes->isEmpty()) {
            if (storedAvatar)
                throw StateError(QStringLiteral("The stored avatar could not be downloaded"));
            bytes.reset();
        }
        // The user may have given the chat a picture of his own while this one downloaded.
        const std::optional<ContactDO> now = co_await rows.findById(serverId);
        if (!now || hasOwnPicture(*now)) {
            // The picture just downloaded is shown nowhere.
            if (bytes && currentId != previousId)
                AvatarCacheMixin::deleteAvatarFile(currentId);
            co_return std::nullopt;
        }
        if (bytes)
            co_await getAvatarThumb(*appContext(), *currentId, *bytes, true);
    }
    // The picture, and the avatar id unless the stored one was downloaded, go into the row and
    // the state as they are now: what changed during the download (another avatar id recorded,
    // the open chat's count) stays.
    ContactChange change;
    change.setAvatar(bytes);
    if (!storedAvatar)
        change.setInfoItem("avatarId", currentId ? Json(currentId->toStdString()) : Json(nullptr));
    co_await rows.change(serverId, change);

    // The picture of the replaced avatar id is not shown anywhere any more.
    if (previousId && previousId != currentId)
        AvatarCacheMixin::deleteAvatarFile(previousId);
    if (!bytes && avatarId)
        AvatarCacheMixin::deleteAvatarFile(avatarId);

    if (!contactList().findById(serverId))
        throw StateError(QStringLiteral("No contact in the store for the updated avatar"));
    store().dispatch(ChangeContactReducer({ .id = serverId, .change = std::move(change) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateAvatarIdAction::reduce()
{
    ContactChange change;
    change.setInfoItem("avatarId", avatarId.toStdString());
    const std::optional<ContactDO> row = co_await ContactDAO().change(serverId, change);
    if (row)
        store().dispatch(ChangeContactReducer({ .id = serverId, .change = std::move(change) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> CacheAvatarsAction::reduce()
{
    QStringList ids;
    QHash<QString, QString> avatarIds;
    for (const ContactState &contact : contacts) {
        const Json id = contact.getInfoOrDefault("avatarId");
        if (!id.is_string())
            throw StateError(QStringLiteral("A contact to cache has no avatar id"));
        ids.append(contact.serverId);
        avatarIds.insert(contact.serverId, QString::fromStdString(id.get<std::string>()));
    }
    QHash<QString, QByteArray> stored;
    try {
        stored = co_await ContactDAO().getAvatars(ids);
    } catch (...) {
        // Whoever waits for the pictures hears that none came.
        if (onComplete)
            onComplete({});
        throw;
    }
    QStringList cached;
    for (const QString &id : ids) {
        const auto bytes = stored.constFind(id);
        if (bytes == stored.constEnd())
            continue;
        co_await AvatarCacheMixin::createAvatarFile(avatarIds.value(id), *bytes);
        cached.append(id);
    }
    if (onComplete)
        onComplete(cached);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadContactAvatarAction::reduce()
{
    const QStringList ids { contact.serverId };
    const QHash<QString, QByteArray> stored = co_await ContactDAO().getAvatars(ids);
    const auto bytes = stored.constFind(contact.serverId);
    if (bytes == stored.constEnd())
        co_return std::nullopt;
    // The store's own copy, which may have changed since the caller took it.
    const std::optional<ContactRef> current = contactList().findById(contact.serverId);
    ContactState changed = current ? **current : contact;
    changed.avatar = *bytes;
    store().dispatch(UpdateContactReducer({ .contact = std::move(changed) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadTemporaryContactAction::reduce()
{
    for (const QString &id : ids) {
        const std::optional<ContactRef> known = contactList().findById(id);
        if (!known) {
            queueTask(id, [id] { return loadTemporaryContact(id); });
            continue;
        }
        const Json avatar = (*known)->getInfoOrDefault("avatarId");
        if (!avatar.is_string())
            continue;
        AvatarCacheMixin::queueDownload(QString::fromStdString(avatar.get<std::string>()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ActualizeContactPersonalIdAction::reduce()
{
    CallOutcome<ContactDO> outcome;
    co_await UserHttpAPI::getInfo(serverId, outcome.success(), outcome.failure());
    if (outcome.failed()) {
        logError(outcome.error, outcome.stack);
        co_return std::nullopt;
    }
    if (!outcome.succeeded())
        co_return std::nullopt;
    const std::optional<QString> personalId = outcome.value->personalId;
    const std::optional<ContactRef> current = contactList().findById(serverId);
    if (!current || (*current)->serverId != serverId || (*current)->personalId == personalId)
        co_return std::nullopt;
    ColumnMap fields;
    if (personalId)
        fields.set(QStringLiteral("personalId"), *personalId);
    else
        fields.set(QStringLiteral("personalId"), nullptr);
    co_await ContactDAO().updateFields(serverId, std::move(fields));
    ContactState changed = **current;
    changed.personalId = personalId;
    store().dispatch(UpdateContactReducer({ .contact = std::move(changed) }));
    co_return std::nullopt;
}

} // namespace vx
