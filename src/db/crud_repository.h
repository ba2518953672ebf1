#pragma once

#include "db/db_provider.h"
#include "system/logger.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

// What an operation of a repository needs after it has been started: copied into each
// operation, so a repository object may die before its operation completes.
struct RepositoryContext
{
    std::shared_ptr<DBProvider> provider;
    DbKind kind = DbKind::Main;
    QString table;
    QString idColumn;
    std::shared_ptr<Logger> logger;
};

// Logs a failed operation as "DB access error: table=<table>, method=<method>".
void logAccessError(const RepositoryContext &context, const QString &method);

// Runs a job on the context's database; its failure reaches the caller.
template<typename R>
QCoro::Task<R> runOnDatabase(RepositoryContext context, std::function<R(Database &)> job)
{
    co_return co_await context.provider->run<R>(context.kind, std::move(job));
}

// Runs a job on the context's database; a failure is logged and gives `empty`.
template<typename R>
QCoro::Task<R> runGuarded(RepositoryContext context, QString method,
                          std::function<R(Database &)> job, R empty)
{
    try {
        co_return co_await context.provider->run<R>(context.kind, std::move(job));
    } catch (...) {
        logAccessError(context, method);
    }
    co_return empty;
}

QCoro::Task<> runGuardedVoid(RepositoryContext context, QString method,
                             std::function<void(Database &)> job);

// The statements of the generic operations; names are checked to be plain identifiers.
namespace sql {
SqlStatement insert(const QString &table, const ColumnMap &map, const char *conflict);
SqlStatement update(const QString &table, const QString &idColumn, const QString &id,
                    const ColumnMap &map);
SqlStatement select(const QString &table, const QStringList &columns, const ColumnMap &conditions,
                    const QString &orderBy);
// Every column of the rows whose id column holds `id`.
SqlStatement selectById(const QString &table, const QString &idColumn, const QString &id);
// One statement per slice of at most 500 ids: `prefix` + "(?, ?, ...)" + `suffix`.
std::vector<SqlStatement> sliced(const QString &prefix, const QStringList &ids,
                                 const std::vector<ColumnValue> &leading = {},
                                 const QString &suffix = {});
inline constexpr qsizetype kSliceSize = 500;
} // namespace sql

// The generic operations over one table with one id column, on column maps. Operations never
// throw: a failure is logged and yields the empty result.
class RepositoryCore
{
public:
    QCoro::Task<qint64> insertMap(ColumnMap map) const;
    QCoro::Task<qint64> updateMap(QString id, ColumnMap map) const;
    QCoro::Task<qint64> updateFields(QString id, ColumnMap fields) const;
    // The spec's "delete" (a keyword in C++).
    QCoro::Task<> remove(QString id) const;
    QCoro::Task<> deleteAll() const;
    QCoro::Task<> deleteList(QStringList ids) const;
    QCoro::Task<> insertMapList(std::vector<ColumnMap> maps, bool withReplace = true) const;
    QCoro::Task<> updateMapList(std::vector<std::pair<QString, ColumnMap>> rows) const;
    QCoro::Task<std::vector<ColumnMap>> findByIdMap(QString id) const;
    QCoro::Task<std::vector<ColumnMap>>
    getListMaps(QStringList columns = {}, ColumnMap conditions = {}, QString orderBy = {}) const;

    // The table name followed by one blank.
    QString toString() const { return _context.table + QLatin1Char(' '); }
    const QString &tableName() const { return _context.table; }
    const QString &idColumn() const { return _context.idColumn; }
    const RepositoryContext &context() const { return _context; }

protected:
    RepositoryCore(QString idColumn, QString table, DbKind kind,
                   std::shared_ptr<DBProvider> provider);

    template<typename R>
    QCoro::Task<R> guarded(QString method, std::function<R(Database &)> job, R empty) const
    {
        return runGuarded<R>(_context, std::move(method), std::move(job), std::move(empty));
    }
    QCoro::Task<> guardedVoid(QString method, std::function<void(Database &)> job) const
    {
        return runGuardedVoid(_context, std::move(method), std::move(job));
    }
    template<typename R> QCoro::Task<R> unguarded(std::function<R(Database &)> job) const
    {
        return runOnDatabase<R>(_context, std::move(job));
    }

    RepositoryContext _context;
};

// The generic operations on rows of T (a row class with toMap, getId and fromMap).
template<typename T> class CRUDRepository : public RepositoryCore
{
public:
    QCoro::Task<qint64> insert(const T &entity) const { return insertMap(entity.toMap()); }
    QCoro::Task<qint64> update(const T &entity) const
    {
        return updateMap(entity.getId(), entity.toMap());
    }
    QCoro::Task<> insertList(const std::vector<T> &entities, bool withReplace = true) const
    {
        std::vector<ColumnMap> maps;
        maps.reserve(entities.size());
        for (const T &entity : entities) {
            maps.push_back(entity.toMap());
        }
        return insertMapList(std::move(maps), withReplace);
    }
    QCoro::Task<> updateList(const std::vector<T> &entities) const
    {
        std::vector<std::pair<QString, ColumnMap>> rows;
        rows.reserve(entities.size());
        for (const T &entity : entities) {
            rows.emplace_back(entity.getId(), entity.toMap());
        }
        return updateMapList(std::move(rows));
    }

    // Rows read from maps; throws RowMappingException on the first unreadable one.
    static std::vector<T> fromMaps(const std::vector<ColumnMap> &maps)
    {
        std::vector<T> rows;
        rows.reserve(maps.size());
        for (const ColumnMap &map : maps) {
            rows.push_back(T::fromMap(map));
        }
        return rows;
    }

protected:
    using RepositoryCore::RepositoryCore;

    // The row whose id column holds `id`; none when there is none or it cannot be read (logged as
    // "findById").
    QCoro::Task<std::optional<T>> findRowById(QString id) const
    {
        return guarded<std::optional<T>>(
            QStringLiteral("findById"),
            [table = _context.table, idColumn = _context.idColumn,
             id = std::move(id)](Database &db) -> std::optional<T> {
                const auto rows = db.query(sql::selectById(table, idColumn, id));
                if (rows.empty()) {
                    return std::nullopt;
                }
                return T::fromMap(rows.front());
            },
            std::nullopt);
    }
};

// The DBProvider of the service registry.
std::shared_ptr<DBProvider> registeredDbProvider();

// A repository on the main database.
template<typename T> class BaseDAO : public CRUDRepository<T>
{
protected:
    BaseDAO(QString idColumn, QString table,
            std::shared_ptr<DBProvider> provider = registeredDbProvider())
        : CRUDRepository<T>(std::move(idColumn), std::move(table), DbKind::Main,
                            std::move(provider))
    {
    }
};

// A repository on the temp database.
template<typename T> class BaseTempDAO : public CRUDRepository<T>
{
protected:
    BaseTempDAO(QString idColumn, QString table,
                std::shared_ptr<DBProvider> provider = registeredDbProvider())
        : CRUDRepository<T>(std::move(idColumn), std::move(table), DbKind::Temp,
                            std::move(provider))
    {
    }
};

} // namespace vx
