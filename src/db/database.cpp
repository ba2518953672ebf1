/*
 * Wraps one SQLite connection: opening and setting it up, running statements, transactions and
 * copying the database aside. execute and query both get their statement from prepare, which
 * caches compiled statements by SQL text and binds the values; StatementReset then makes the
 * statement reusable. The connection is opened without SQLite's own mutex, so it must not be used
 * by two threads at once. The free functions at the end check or build pieces of SQL text that
 * cannot be passed as bound values.
 */
#include "db/database.h"

#include "format/case_folding.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// Prepared statements kept per connection; bulk statements vary in placeholder count, so the
// cache is dropped when it grows past this.
constexpr std::size_t kMaxCachedStatements = 128;

void bindValue(sqlite3_stmt *stmt, int index, const ColumnValue &value, int *rc)
{
    switch (value.type()) {
    case ColumnValue::Type::Null:
        *rc = sqlite3_bind_null(stmt, index);
        break;
    case ColumnValue::Type::Integer:
        *rc = sqlite3_bind_int64(stmt, index, value.integer());
        break;
    case ColumnValue::Type::Real:
        *rc = sqlite3_bind_double(stmt, index, value.real());
        break;
    case ColumnValue::Type::Text: {
        // This buffer dies at the end of the case, so SQLITE_TRANSIENT has SQLite take its own
        // copy.
        const QByteArray utf8 = value.text().toUtf8();
        *rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case ColumnValue::Type::Bytes: {
        const QByteArray &bytes = value.bytes();
        // A zero-length blob still binds as a blob, not as null.
        *rc = sqlite3_bind_blob(stmt, index, bytes.isEmpty() ? "" : bytes.constData(),
                                int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// The type is that of the stored value, not of the declared column, so one column can give an
// integer in one row and text in the next. Column indexes start at 0, while those of bindValue
// start at 1.
ColumnValue columnValue(sqlite3_stmt *stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return ColumnValue(qint64(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return ColumnValue(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        // The text is fetched before its length because the fetch may convert the value, and the
        // byte count must be that of the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        return ColumnValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, index);
        return ColumnValue(
            QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(stmt, index)));
    }
    default:
        return ColumnValue();
    }
}

// The file is made before SQLite opens it so that it, and the -wal and -shm files SQLite gives
// the same mode, are never readable by others: the main database holds the private key.
void createOwnerOnly(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    // The mode counts just when the file is created here; the chmod below covers one that already
    // existed. Without O_TRUNC an existing database keeps its content.
    const int fd = ::open(local.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw DatabaseException(QStringLiteral("Cannot create database file %1").arg(path));
    }
    ::close(fd);
    ::chmod(local.constData(), S_IRUSR | S_IWUSR);
}

// Statement pointers taken from the map are dead after this, so it must not run while one is still
// being stepped.
void finalizeAll(std::unordered_map<std::string, sqlite3_stmt *> &statements)
{
    for (auto &[sql, stmt] : statements) {
        sqlite3_finalize(stmt);
    }
    statements.clear();
}

// fold_case(text): the text case-folded for every script; NULL and other types as they are.
void foldCaseFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    sqlite3_value *value = values[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const std::string folded
        = foldCaseUtf8(std::string_view(text, std::size_t(sqlite3_value_bytes(value))));
    // The folded text is a local string, so SQLite has to copy it before the function returns.
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A function belongs to its connection, so it is registered on each open; SQL using fold_case
// fails elsewhere. SQLITE_DETERMINISTIC promises the same result for the same input, which SQLite
// requires before it allows the function in an index.
int registerFunctions(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "fold_case", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &foldCaseFunction, nullptr, nullptr, nullptr);
}

} // namespace

bool DatabaseException::damagedFile() const
{
    // Extended codes carry the primary code in their low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = _code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::shared_ptr<Database> Database::open(const QString &path, bool readOnly)
{
    if (!readOnly) {
        createOwnerOnly(path);
    }
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE is left out: for writing the file exists by now, and a read-only open of
    // a missing file should fail instead of making an empty one.
    const int flags
        = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and must be closed;
        // it is null when no memory was left for it. The text is copied before the close makes it
        // invalid.
        const QString message
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseException(QStringLiteral("Cannot open %1: %2").arg(path, message), code);
    }
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 5000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    if (const int registered = registerFunctions(db); registered != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw DatabaseException(QStringLiteral("Cannot open %1: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errstr(registered))),
                                registered);
    }
    std::shared_ptr<Database> result(new Database(db, path, readOnly));
    if (!readOnly) {
        result->query({ QStringLiteral("PRAGMA journal_mode=WAL"), {} });
    }
    return result;
}

Database::Database(sqlite3 *db, QString path, bool readOnly)
    : _db(db)
    , _path(std::move(path))
    , _readOnly(readOnly)
{
}

Database::~Database()
{
    close();
}

// The statements go first, as sqlite3_close_v2 keeps the connection half alive while any remain.
// Clearing the pointer makes a second call, such as the destructor's, do nothing.
void Database::close()
{
    finalizeAll(_statements);
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

// Turns use after close into an exception instead of passing a null handle to SQLite.
sqlite3 *Database::handle() const
{
    if (!_db) {
        throw DatabaseException(QStringLiteral("Database %1 is closed").arg(_path));
    }
    return _db;
}

// SQLite keeps just the text of its latest error, so this must be called before another statement
// runs on the connection.
void Database::fail(const QString &what, int code) const
{
    const QString message
        = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseException(QStringLiteral("%1 (code %2): %3").arg(what).arg(code).arg(message),
                            code);
}

// Runs a script of one or more statements, without bound values and outside the statement cache.
// When one fails, those before it keep their effect unless a transaction is open.
void Database::exec(const QString &script)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(handle(), script.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseException(QStringLiteral("Script failed (code %1): %2").arg(rc).arg(message),
                                rc);
    }
}

// The returned statement is bound and ready to step, but the cache owns it: callers reset it
// through StatementReset and must not finalize it.
sqlite3_stmt *Database::prepare(const SqlStatement &statement)
{
    sqlite3 *db = handle();
    const std::string sql = statement.sql.toStdString();
    sqlite3_stmt *stmt = nullptr;
    if (const auto found = _statements.find(sql); found != _statements.end()) {
        stmt = found->second;
    } else {
        // The whole cache is dropped at the limit, before the new statement is compiled, so the
        // new one survives.
        if (_statements.size() >= kMaxCachedStatements) {
            finalizeAll(_statements);
        }
        const int rc = sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            fail(QStringLiteral("Cannot prepare statement"), rc);
        }
        // Blank text or a mere comment compiles without an error but gives no statement.
        if (!stmt) {
            throw DatabaseException(QStringLiteral("Empty statement"));
        }
        _statements.emplace(sql, stmt);
    }
    // SQLite reads an unbound parameter as NULL, so too few values would otherwise pass unnoticed.
    if (sqlite3_bind_parameter_count(stmt) != int(statement.params.size())) {
        throw DatabaseException(QStringLiteral("Statement takes %1 values, %2 given")
                                    .arg(sqlite3_bind_parameter_count(stmt))
                                    .arg(statement.params.size()));
    }
    for (std::size_t i = 0; i < statement.params.size(); ++i) {
        int rc = SQLITE_OK;
        bindValue(stmt, int(i + 1), statement.params[i], &rc);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            fail(QStringLiteral("Cannot bind value %1").arg(i + 1), rc);
        }
    }
    return stmt;
}

namespace {

// Resets the statement when the step loop leaves, also by an exception.
struct StatementReset
{
    sqlite3_stmt *stmt;
    ~StatementReset()
    {
        // A statement left in the middle of its rows holds its read lock and refuses new values;
        // clearing also frees the copies made when binding.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

} // namespace

qint64 Database::execute(const SqlStatement &statement)
{
    sqlite3_stmt *stmt = prepare(statement);
    StatementReset reset { stmt };
    int rc;
    // Rows are stepped over and dropped, as the statement takes full effect just when it has run
    // to its end.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("Statement failed"), rc);
    }
    // SQLite counts the latest INSERT, UPDATE or DELETE, so after another kind of statement this
    // is still the older count.
    return sqlite3_changes64(_db);
}

// Loads the full result before returning, so the caller can run further statements while walking
// through the rows.
std::vector<ColumnMap> Database::query(const SqlStatement &statement)
{
    sqlite3_stmt *stmt = prepare(statement);
    StatementReset reset { stmt };
    std::vector<ColumnMap> rows;
    const int count = sqlite3_column_count(stmt);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ColumnMap row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            row.set(names[i], columnValue(stmt, i));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("Query failed"), rc);
    }
    return rows;
}

// The value belongs to the connection, so it must be read before another insert runs.
qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

int Database::userVersion()
{
    const auto rows = query({ QStringLiteral("PRAGMA user_version"), {} });
    return rows.empty() ? 0 : int(rows.front().begin()->second.integer());
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no bound values; the number is ours.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Both forms take the write lock at once, so a conflict with another writer shows here and not in
// the middle of the work. SQLite does not nest BEGIN, so a second call inside a transaction
// throws.
void Database::begin(bool exclusive)
{
    exec(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback() noexcept
{
    // Some errors, such as a full disk, make SQLite roll back by itself; autocommit is then on
    // again and nothing is left to undo. Failures are ignored so that they do not hide the error
    // that led here.
    if (_db && !sqlite3_get_autocommit(_db)) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// Statements with the same SQL text and different values share one compiled statement through the
// cache in prepare.
void Database::batch(const std::vector<SqlStatement> &statements)
{
    transaction([&] {
        for (const SqlStatement &statement : statements) {
            execute(statement);
        }
    });
}

// Uses SQLite's backup interface because recent changes may still be in the -wal file, where a
// plain copy of the .db file would miss them.
void Database::backupTo(const QString &path)
{
    QFile::remove(path);
    // The copy holds the same content as the source, so it gets the same owner-only mode.
    createOwnerOnly(path);
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", handle(), "main");
        if (backup) {
            // One step copies every page; anything but DONE (a full disk, a busy source) fails.
            const int step = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            // Finishing can report success after a step that was merely busy, so the step's own
            // code comes first. A step that ends with OK left pages uncopied and counts as an
            // error.
            rc = step == SQLITE_DONE ? finish : (step == SQLITE_OK ? SQLITE_ERROR : step);
        } else {
            rc = sqlite3_errcode(target);
        }
    }
    // Runs on success and failure alike, since a failed open can also leave a handle; closing null
    // does nothing.
    sqlite3_close_v2(target);
    if (rc != SQLITE_OK) {
        throw DatabaseException(QStringLiteral("Cannot copy %1 aside: %2")
                                    .arg(_path, QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

// Table and column names cannot be bound as values, so they are checked before they become part of
// the SQL text: "sipcalls" passes, "1a" and "a b" throw. The name is returned so that the call can
// stand inside an expression.
const QString &checkIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!pattern.match(name).hasMatch()) {
        throw ArgumentError(QStringLiteral("Not an SQL identifier: %1").arg(name.left(64)));
    }
    return name;
}

// "date DESC, name COLLATE NOCASE" passes; "length(name)" and an empty text throw. The word
// boundary after the keywords lets a column called "description" through, while a bare "DESC" is
// refused.
const QString &checkOrderBy(const QString &orderBy)
{
    // A term is a column name (not one of the term's keywords), an optional collation of
    // SQLite's own and an optional direction; keywords in any case, terms joined by commas.
    static const QString term
        = QStringLiteral("(?!(?:COLLATE|ASC|DESC)\\b)[A-Za-z_][A-Za-z0-9_]*"
                         "(?: +COLLATE +(?:NOCASE|BINARY|RTRIM))?(?: +(?:ASC|DESC))?");
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("%1(?: *, *%1)*").arg(term)),
        QRegularExpression::CaseInsensitiveOption);
    // ASCII only: without case, the pattern's letters would also match letters that fold to
    // them (the long s, the Kelvin sign).
    const bool ascii
        = std::all_of(orderBy.begin(), orderBy.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || !pattern.match(orderBy).hasMatch()) {
        throw ArgumentError(QStringLiteral("Not an ordering: %1").arg(orderBy.left(64)));
    }
    return orderBy;
}

// A count of 3 gives "?, ?, ?", and 0 gives an empty text. Each count makes a different SQL text
// and so takes its own entry in the statement cache.
QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        text += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    return text;
}

} // namespace vx
