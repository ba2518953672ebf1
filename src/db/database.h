#pragma once

#include "model/column_map.h"
#include "utils/exception.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

// A failure reported by SQLite (or a use of a closed database), with SQLite's extended result
// code where SQLite gave one (0 otherwise).
class DatabaseException : public Exception
{
public:
    using Exception::Exception;
    DatabaseException(QString message, int code)
        : Exception(std::move(message))
        , _code(code)
    {
    }
    QString typeName() const override { return QStringLiteral("DatabaseException"); }
    int code() const { return _code; }
    // SQLite found that the file is no database or that its pages are damaged.
    bool damagedFile() const;

private:
    int _code = 0;
};

// One statement with its bound values, in placeholder order.
struct SqlStatement
{
    QString sql;
    std::vector<ColumnValue> params;
};

// One SQLite connection. Not thread-safe: only the database worker calls it. Its SQL has the
// function fold_case(text): the text case-folded as foldCase does (other values as they are),
// so that a search matches the case of every script.
class Database
{
public:
    // Opens (creating when missing, owner-only) the file read-write in WAL mode, or read-only.
    static std::shared_ptr<Database> open(const QString &path, bool readOnly = false);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return _path; }
    bool isOpen() const { return _db != nullptr; }
    bool isReadOnly() const { return _readOnly; }
    void close();

    // A script of one or more statements without values, run whole.
    void exec(const QString &script);
    // Runs a statement; gives the number of rows it changed.
    qint64 execute(const SqlStatement &statement);
    // Runs a query; gives its rows as column maps, columns in select order.
    std::vector<ColumnMap> query(const SqlStatement &statement);
    qint64 lastInsertRowId() const;

    int userVersion();
    void setUserVersion(int version);

    // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
    template<typename F> auto transaction(F &&work, bool exclusive = false)
    {
        begin(exclusive);
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    // Every statement in one transaction; nothing takes effect when one fails.
    void batch(const std::vector<SqlStatement> &statements);

    // A consistent copy of the whole database into a new file (owner-only).
    void backupTo(const QString &path);

private:
    Database(sqlite3 *db, QString path, bool readOnly);
    void begin(bool exclusive);
    void commit();
    void rollback() noexcept;
    sqlite3 *handle() const;
    // A prepared statement with its values bound, from the cache.
    sqlite3_stmt *prepare(const SqlStatement &statement);
    [[noreturn]] void fail(const QString &what, int code) const;

    sqlite3 *_db;
    QString _path;
    bool _readOnly;
    std::unordered_map<std::string, sqlite3_stmt *> _statements;
};

// Throws ArgumentError unless the name is a plain SQL identifier (letters, digits, underscores).
const QString &checkIdentifier(const QString &name);
// Throws ArgumentError unless the text is a comma-separated list of
// "column [COLLATE NOCASE|BINARY|RTRIM] [ASC|DESC]" terms; SQLite refuses unknown columns.
const QString &checkOrderBy(const QString &orderBy);
// "?, ?, ?" with `count` placeholders.
QString placeholders(qsizetype count);

} // namespace vx
