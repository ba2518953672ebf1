/*
 * Builds parameterised SQL from column maps and runs it as guarded jobs on the provider's
 * database. The RepositoryCore operations capture copies of the table name and their arguments in
 * a lambda, so a job never refers back to the repository object. The statement is built inside the
 * job, which means that an error while building it is logged and turned into the empty result just
 * like a database error. Values travel as bound parameters, whereas table and column names go into
 * the text after checkIdentifier.
 */
#include "db/crud_repository.h"

#include "modules/service_registry.h"

namespace vx {

// Must be called from within a catch block: std::current_exception() picks up the exception being
// handled there and would be null elsewhere.
void logAccessError(const RepositoryContext &context, const QString &method)
{
    context.logger->e(
        QStringLiteral("DB access error: table=%1, method=%2").arg(context.table, method),
        LogError(std::current_exception()));
}

// Counterpart of runGuarded for jobs without a result: after a failure the task completes
// normally, so the caller can't tell it from success. Taking the context by value lets the
// coroutine frame keep the provider and logger alive while the job runs.
QCoro::Task<> runGuardedVoid(RepositoryContext context, QString method,
                             std::function<void(Database &)> job)
{
    try {
        co_await context.provider->run<void>(context.kind, std::move(job));
    } catch (...) {
        logAccessError(context, method);
    }
}

std::shared_ptr<DBProvider> registeredDbProvider()
{
    return ServiceRegistry::instance().get<DBProvider>();
}

namespace sql {

// One pass over the map fills both the column list and the parameters, so the nth name belongs to
// the nth value. Table "t" with columns "a" and "b" and the clause "OR IGNORE" gives "INSERT OR
// IGNORE INTO t (a, b) VALUES (?, ?)". The clause is dereferenced, so "no clause" is passed as ""
// and not as null.
SqlStatement insert(const QString &table, const ColumnMap &map, const char *conflict)
{
    SqlStatement statement;
    QString columns;
    statement.params.reserve(std::size_t(map.size()));
    for (const auto &[column, value] : map) {
        if (!columns.isEmpty()) {
            columns += QStringLiteral(", ");
        }
        columns += checkIdentifier(column);
        statement.params.push_back(value);
    }
    // "INSERT INTO" without a conflict clause, "INSERT OR REPLACE INTO" with one.
    const QString verb = *conflict ? QStringLiteral("INSERT %1 INTO").arg(QLatin1String(conflict))
                                   : QStringLiteral("INSERT INTO");
    statement.sql = QStringLiteral("%1 %2 (%3) VALUES (%4)")
                        .arg(verb, checkIdentifier(table), columns, placeholders(map.size()));
    return statement;
}

SqlStatement update(const QString &table, const QString &idColumn, const QString &id,
                    const ColumnMap &map)
{
    // An empty SET list is not valid SQL, so callers that may have nothing to change must test for
    // that first.
    if (map.isEmpty()) {
        throw ArgumentError(QStringLiteral("An update needs at least one column"));
    }
    SqlStatement statement;
    QString sets;
    statement.params.reserve(std::size_t(map.size()) + 1);
    for (const auto &[column, value] : map) {
        if (!sets.isEmpty()) {
            sets += QStringLiteral(", ");
        }
        sets += checkIdentifier(column) + QStringLiteral(" = ?");
        statement.params.push_back(value);
    }
    // The id goes last because its placeholder follows those of the SET list; with two columns it
    // is the third parameter, hence the extra slot reserved above.
    statement.params.emplace_back(id);
    statement.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(checkIdentifier(table), sets, checkIdentifier(idColumn));
    return statement;
}

SqlStatement select(const QString &table, const QStringList &columns, const ColumnMap &conditions,
                    const QString &orderBy)
{
    SqlStatement statement;
    QString what;
    for (const QString &column : columns) {
        if (!what.isEmpty()) {
            what += QStringLiteral(", ");
        }
        what += checkIdentifier(column);
    }
    statement.sql = QStringLiteral("SELECT %1 FROM %2")
                        .arg(what.isEmpty() ? QStringLiteral("*") : what, checkIdentifier(table));
    QString where;
    // Conditions are equality tests joined with AND. A null value matches no row, as "= NULL" is
    // never true in SQL. Without conditions the WHERE clause is left out and every row is
    // selected.
    for (const auto &[column, value] : conditions) {
        if (!where.isEmpty()) {
            where += QStringLiteral(" AND ");
        }
        where += checkIdentifier(column) + QStringLiteral(" = ?");
        statement.params.push_back(value);
    }
    if (!where.isEmpty()) {
        statement.sql += QStringLiteral(" WHERE ") + where;
    }
    // Sort columns can't be bound as parameters, so the text itself is inserted, after
    // checkOrderBy.
    if (!orderBy.isEmpty()) {
        statement.sql += QStringLiteral(" ORDER BY ") + checkOrderBy(orderBy);
    }
    return statement;
}

SqlStatement selectById(const QString &table, const QString &idColumn, const QString &id)
{
    ColumnMap conditions;
    conditions.set(idColumn, id);
    return select(table, {}, conditions, {});
}

// Keeps the number of ids bound in one statement bounded: 1200 ids give statements with 500, 500
// and 200 placeholders. No ids give no statements, so an empty "IN ()" never arises.
std::vector<SqlStatement> sliced(const QString &prefix, const QStringList &ids,
                                 const std::vector<ColumnValue> &leading, const QString &suffix)
{
    std::vector<SqlStatement> statements;
    for (qsizetype start = 0; start < ids.size(); start += kSliceSize) {
        const qsizetype count = std::min(kSliceSize, ids.size() - start);
        SqlStatement statement;
        statement.sql = prefix + QLatin1Char('(') + placeholders(count) + QLatin1Char(')') + suffix;
        // The leading values are repeated in every statement and come before the ids, so their
        // placeholders must stand in the prefix.
        statement.params = leading;
        statement.params.reserve(leading.size() + std::size_t(count));
        for (qsizetype i = start; i < start + count; ++i) {
            statement.params.emplace_back(ids[i]);
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}

} // namespace sql

RepositoryCore::RepositoryCore(QString idColumn, QString table, DbKind kind,
                               std::shared_ptr<DBProvider> provider)
{
    // The logger must be fetched before the provider is moved from, and the provider must not be
    // null.
    _context.logger = provider->logger();
    _context.provider = std::move(provider);
    _context.kind = kind;
    _context.table = std::move(table);
    _context.idColumn = std::move(idColumn);
}

QCoro::Task<qint64> RepositoryCore::insertMap(ColumnMap map) const
{
    return guarded<qint64>(
        QStringLiteral("insert"),
        [table = _context.table, map = std::move(map)](Database &db) {
            // On a key conflict OR REPLACE deletes the old row before inserting, so columns
            // missing from the map get their defaults and don't keep the old values.
            db.execute(sql::insert(table, map, "OR REPLACE"));
            return db.lastInsertRowId();
        },
        0);
}

namespace {

// Shared by updateMap and updateFields, which differ only in the method name that is logged. This
// is no coroutine, so the context reference is needed only until runGuarded has copied it.
QCoro::Task<qint64> updateById(const RepositoryContext &context, QString method, QString id,
                               ColumnMap map)
{
    return runGuarded<qint64>(
        context, std::move(method),
        [table = context.table, idColumn = context.idColumn, id = std::move(id),
         map = std::move(map)](Database &db) {
            return db.execute(sql::update(table, idColumn, id, map));
        },
        0);
}

} // namespace

QCoro::Task<qint64> RepositoryCore::updateMap(QString id, ColumnMap map) const
{
    return updateById(_context, QStringLiteral("update"), std::move(id), std::move(map));
}

QCoro::Task<qint64> RepositoryCore::updateFields(QString id, ColumnMap fields) const
{
    return updateById(_context, QStringLiteral("updateFields"), std::move(id), std::move(fields));
}

QCoro::Task<> RepositoryCore::remove(QString id) const
{
    return guardedVoid(
        QStringLiteral("delete"),
        [table = _context.table, idColumn = _context.idColumn, id = std::move(id)](Database &db) {
            db.execute({ QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                             .arg(checkIdentifier(table), checkIdentifier(idColumn)),
                         { id } });
        });
}

QCoro::Task<> RepositoryCore::deleteAll() const
{
    return guardedVoid(QStringLiteral("deleteAll"), [table = _context.table](Database &db) {
        db.execute({ QStringLiteral("DELETE FROM %1").arg(checkIdentifier(table)), {} });
    });
}

QCoro::Task<> RepositoryCore::deleteList(QStringList ids) const
{
    return guardedVoid(
        QStringLiteral("deleteList"),
        [table = _context.table, idColumn = _context.idColumn, ids = std::move(ids)](Database &db) {
            db.batch(sql::sliced(QStringLiteral("DELETE FROM %1 WHERE %2 IN ")
                                     .arg(checkIdentifier(table), checkIdentifier(idColumn)),
                                 ids));
        });
}

QCoro::Task<> RepositoryCore::insertMapList(std::vector<ColumnMap> maps, bool withReplace) const
{
    return guardedVoid(QStringLiteral("insertList"),
                       [table = _context.table, maps = std::move(maps), withReplace](Database &db) {
                           std::vector<SqlStatement> statements;
                           statements.reserve(maps.size());
                           for (const ColumnMap &map : maps) {
                               // On a conflict OR IGNORE keeps the existing row, where OR REPLACE
                               // puts the new one in its place.
                               statements.push_back(sql::insert(
                                   table, map, withReplace ? "OR REPLACE" : "OR IGNORE"));
                           }
                           db.batch(statements);
                       });
}

QCoro::Task<> RepositoryCore::updateMapList(std::vector<std::pair<QString, ColumnMap>> rows) const
{
    return guardedVoid(QStringLiteral("updateList"),
                       [table = _context.table, idColumn = _context.idColumn,
                        rows = std::move(rows)](Database &db) {
                           std::vector<SqlStatement> statements;
                           statements.reserve(rows.size());
                           // All statements are built before the batch starts, so a single row
                           // with an empty map makes sql::update throw and nothing of the list is
                           // written.
                           for (const auto &[id, map] : rows) {
                               statements.push_back(sql::update(table, idColumn, id, map));
                           }
                           db.batch(statements);
                       });
}

// An empty result means either that no row has this id or that the query failed; only the log
// tells the two apart.
QCoro::Task<std::vector<ColumnMap>> RepositoryCore::findByIdMap(QString id) const
{
    return guarded<std::vector<ColumnMap>>(
        QStringLiteral("findById"),
        [table = _context.table, idColumn = _context.idColumn, id = std::move(id)](Database &db) {
            return db.query(sql::selectById(table, idColumn, id));
        },
        {});
}

QCoro::Task<std::vector<ColumnMap>>
RepositoryCore::getListMaps(QStringList columns, ColumnMap conditions, QString orderBy) const
{
    return guarded<std::vector<ColumnMap>>(
        QStringLiteral("getList"),
        [table = _context.table, columns = std::move(columns), conditions = std::move(conditions),
         orderBy = std::move(orderBy)](Database &db) {
            return db.query(sql::select(table, columns, conditions, orderBy));
        },
        {});
}

} // namespace vx
