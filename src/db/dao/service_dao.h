#pragma once

#include "db/crud_repository.h"
#include "mappers/json_mapper.h"
#include "model/dto/service_do.h"

#include <optional>

namespace vx {

// The key-value documents of the table "service": "user", "settings", "layout", "config",
// "highlight", "stickers", "migrations", "intros" (JSON objects) and the legacy "sipPassword".
//
// A merge reads, changes and writes its row in one job of the database worker, inside one
// transaction, so merges into one row never overlap and none loses another's keys.
class ServiceDAO : public BaseDAO<ServiceDO>
{
public:
    // The row of the signed-in account.
    static inline const QString kUserRow = QStringLiteral("user");

    explicit ServiceDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    QCoro::Task<std::optional<ServiceDO>> findById(QString id) const;
    // The row's document; none when the row is missing. A document that is not valid JSON
    // fails with JsonMappingException naming the row.
    QCoro::Task<std::optional<Json>> retrieveEntityMapById(QString id) const;
    // The row's document read as T by the JSON mapper; none when the row is missing.
    template<typename T> QCoro::Task<std::optional<T>> retrieveEntityModelById(QString id) const
    {
        return readModel<T>(retrieveEntityMapById(std::move(id)));
    }
    // Merges the object's keys into the row's document (a given key replaces the stored value,
    // null included; new keys go to the end), creating the row when missing. Gives the row id of
    // an insert or the rows changed by an update; 0 when the merge failed (the row is then as it
    // was).
    QCoro::Task<qint64> updateFields(QString id, Json fields) const;
    // Removes the keys from the row's document; a missing row stays missing.
    QCoro::Task<> removeFields(QString id, QStringList keys) const;

private:
    template<typename T>
    static QCoro::Task<std::optional<T>> readModel(QCoro::Task<std::optional<Json>> document)
    {
        std::optional<Json> json = co_await std::move(document);
        if (!json) {
            co_return std::nullopt;
        }
        co_return json::read<T>(*json);
    }
};

} // namespace vx
