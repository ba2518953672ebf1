/*
 * Reads two passwords from the credential store and clears the older copies out of the service
 * table on the way. The store is asked first and its value wins; a table value is written to the
 * store only when that holds none. Dropping the table copy comes last, so an exception in an
 * earlier step leaves it in place.
 */
#include "db/service_secrets.h"

namespace vx::service_secrets {

QCoro::Task<std::optional<QString>> readBackupPassword(ServiceDAO dao,
                                                       std::shared_ptr<SecretStore> store)
{
    std::optional<QString> stored = co_await store->read(kBackupPasswordEntry);
    const std::optional<Json> user = co_await dao.retrieveEntityMapById(QStringLiteral("user"));
    const auto legacy = user ? user->find("backupPassword") : Json::const_iterator();
    // The row is tested first: without one, the iterator belongs to no object.
    if (!user || legacy == user->end()) {
        co_return stored;
    }
    // A value that is not a string is not moved, though its key is still removed below.
    if (!stored && legacy->is_string()) {
        stored = QString::fromStdString(legacy->get<std::string>());
        co_await store->write(kBackupPasswordEntry, *stored);
    }
    // gcc 12 cannot keep a braced list alive across a suspension: name it.
    QStringList keys;
    keys << QStringLiteral("backupPassword");
    co_await dao.removeFields(QStringLiteral("user"), keys);
    co_return stored;
}

QCoro::Task<std::optional<QString>> readSipPassword(ServiceDAO dao,
                                                    std::shared_ptr<SecretStore> store)
{
    std::optional<QString> stored = co_await store->read(kSipPasswordEntry);
    const std::optional<ServiceDO> legacy = co_await dao.findById(kSipPasswordEntry);
    if (!legacy) {
        co_return stored;
    }
    if (!stored) {
        stored = legacy->data;
        co_await store->write(kSipPasswordEntry, *stored);
    }
    co_await dao.remove(kSipPasswordEntry);
    co_return stored;
}

} // namespace vx::service_secrets
