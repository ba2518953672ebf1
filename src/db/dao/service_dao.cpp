/*
 * Keeps documents as text in a table, one per id, and edits them by key. Reads go through
 * readData, and retrieveEntityMapById adds parsing on top of findById. The two editing methods
 * load the text, change the parsed object and write the whole text back inside one transaction. A
 * missing row gives nothing on reading, is inserted by a merge and stays absent after a removal.
 */
#include "db/dao/service_dao.h"

namespace vx {

namespace {

const QString kServiceTable = QStringLiteral("service");

// Takes the open connection, so that it serves a single read as well as a read inside a caller's
// transaction.
std::optional<QString> readData(Database &db, const QString &id)
{
    const auto rows = db.query({ QStringLiteral("SELECT * FROM service WHERE id = ?"), { id } });
    if (rows.empty()) {
        return std::nullopt;
    }
    return ServiceDO::fromMap(rows.front()).data;
}

// Stricter than retrieveEntityMapById, which accepts any JSON value: an edit by key needs an
// object, so an array or a bare number throws here, before anything is written.
Json parseObject(const QString &data)
{
    Json document = json::parse(data);
    if (!document.is_object()) {
        throw JsonMappingException(QStringLiteral("The service row is no JSON object"));
    }
    return document;
}

} // namespace

ServiceDAO::ServiceDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), kServiceTable, std::move(provider))
{
}

QCoro::Task<std::optional<ServiceDO>> ServiceDAO::findById(QString id) const
{
    return guarded<std::optional<ServiceDO>>(
        QStringLiteral("findById"),
        [id = std::move(id)](Database &db) -> std::optional<ServiceDO> {
            auto data = readData(db, id);
            if (!data) {
                return std::nullopt;
            }
            return ServiceDO(id, std::move(*data));
        },
        std::nullopt);
}

QCoro::Task<std::optional<Json>> ServiceDAO::retrieveEntityMapById(QString id) const
{
    std::optional<ServiceDO> row = co_await findById(id);
    if (!row) {
        co_return std::nullopt;
    }
    try {
        co_return json::parse(row->data);
    } catch (const JsonMappingException &e) {
        // The parser's text alone does not say which document it was.
        throw JsonMappingException(
            QStringLiteral("The service row \"%1\" is unreadable: %2").arg(id, e.message()));
    }
}

QCoro::Task<qint64> ServiceDAO::updateFields(QString id, Json fields) const
{
    return guarded<qint64>(
        QStringLiteral("updateFields"),
        [id = std::move(id), fields = std::move(fields)](Database &db) {
            if (!fields.is_object()) {
                throw ArgumentError(QStringLiteral("Service fields must be a JSON object"));
            }
            return db.transaction([&]() -> qint64 {
                const std::optional<QString> data = readData(db, id);
                if (!data) {
                    // With no row to merge into, the given fields become the whole document.
                    db.execute({ QStringLiteral("INSERT OR REPLACE INTO service (id, data) VALUES "
                                                "(?, ?)"),
                                 { id, json::text(fields) } });
                    return db.lastInsertRowId();
                }
                Json document = parseObject(*data);
                // The merge goes one level deep: {"a":{"x":1},"b":2} merged with {"a":{"y":3}}
                // becomes {"a":{"y":3},"b":2}, so a nested object is replaced whole.
                for (const auto &[key, value] : fields.items()) {
                    document[key] = value;
                }
                return db.execute({ QStringLiteral("UPDATE service SET data = ? WHERE id = ?"),
                                    { json::text(document), id } });
            });
        },
        0);
}

QCoro::Task<> ServiceDAO::removeFields(QString id, QStringList keys) const
{
    return guardedVoid(QStringLiteral("removeFields"),
                       [id = std::move(id), keys = std::move(keys)](Database &db) {
                           db.transaction([&] {
                               const std::optional<QString> data = readData(db, id);
                               if (!data) {
                                   return;
                               }
                               Json document = parseObject(*data);
                               for (const QString &key : keys) {
                                   // Erasing an absent key changes nothing. The row is written
                                   // back even when no key matched, and a document that loses its
                                   // last key stays as an empty object.
                                   document.erase(key.toStdString());
                               }
                               db.execute({ QStringLiteral("UPDATE service SET data = ? WHERE "
                                                           "id = ?"),
                                            { json::text(document, JsonTextForm::Compact), id } });
                           });
                       });
}

} // namespace vx
