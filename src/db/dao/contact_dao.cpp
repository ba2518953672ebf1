/*
 * Reads and writes contacts while protecting the stored avatar, which getList leaves out of its
 * rows. Whole-row writes drop the avatar column when the contact carries none, through
 * updateColumns and insertStatement, so saving a contact that came from getList doesn't erase its
 * picture. getAvatars loads the pictures separately, and change edits selected columns of the
 * stored row and can also clear the avatar. The jobs own copies of what they need, and their
 * failures are logged and give an empty result.
 */
#include "db/dao/contact_dao.h"

#include "utils/clock.h"

namespace vx {

namespace {

// Several statements below spell out the table and column names in their SQL text, so a change
// here must be repeated there.
const QString kContactsTable = QStringLiteral("contacts");
const QString kIdColumn = QStringLiteral("serverId");
const QString kAvatar = QStringLiteral("avatar");

} // namespace

ContactDAO::ContactDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(kIdColumn, kContactsTable, std::move(provider))
{
}

// An absent avatar means "not loaded" here, not "delete it", so the column is left out and the
// UPDATE doesn't touch it.
ColumnMap ContactDAO::updateColumns(const ContactDO &contact)
{
    ColumnMap map = contact.toMap();
    if (!contact.avatar) {
        map.remove(kAvatar);
    }
    return map;
}

// Chooses among three forms: OR IGNORE keeps an existing row, OR REPLACE is used when the contact
// brings its avatar, and otherwise an upsert updates the existing row in place. OR REPLACE would
// not do for the last case, because it deletes the old row together with its avatar.
SqlStatement ContactDAO::insertStatement(const ContactDO &contact, bool withReplace)
{
    if (!withReplace) {
        return sql::insert(kContactsTable, contact.toMap(), "OR IGNORE");
    }
    if (contact.avatar) {
        return sql::insert(kContactsTable, contact.toMap(), "OR REPLACE");
    }
    // Replaces every column but the avatar, which a row read without it must not lose.
    const ColumnMap map = updateColumns(contact);
    SqlStatement statement = sql::insert(kContactsTable, map, "");
    QString sets;
    for (const auto &[column, value] : map) {
        // The id is the conflict key and already equal in both rows, so it needs no assignment.
        if (column == kIdColumn) {
            continue;
        }
        if (!sets.isEmpty()) {
            sets += QStringLiteral(", ");
        }
        // "excluded" is SQLite's name for the row that failed to insert. The column names went
        // through checkIdentifier in sql::insert above, so they are joined here directly.
        sets += column + QStringLiteral(" = excluded.") + column;
    }
    // With the columns serverId and alias the statement ends in "ON CONFLICT(serverId) DO UPDATE
    // SET alias = excluded.alias"; with serverId alone it ends in "DO NOTHING". SQLite accepts
    // this clause only if serverId has a unique or primary key constraint.
    statement.sql += QStringLiteral(" ON CONFLICT(serverId) DO ")
        + (sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets);
    return statement;
}

QCoro::Task<std::optional<ContactDO>> ContactDAO::findById(QString id) const
{
    return guarded<std::optional<ContactDO>>(
        QStringLiteral("findById"),
        [id = std::move(id)](Database &db) -> std::optional<ContactDO> {
            // The id may be either kind, so it is bound twice, once for each placeholder. If
            // several rows match, the first one returned is used.
            const auto rows = db.query(
                { QStringLiteral("SELECT * FROM contacts WHERE serverId = ? OR personalId = ?"),
                  { id, id } });
            if (rows.empty()) {
                return std::nullopt;
            }
            return ContactDO::fromMap(rows.front());
        },
        std::nullopt);
}

QCoro::Task<qint64> ContactDAO::insert(ContactDO &contact) const
{
    // The time is also set on the caller's object, and before the statement is built, so that the
    // object and the row agree. The job holds the finished statement and no reference to the
    // contact.
    contact.lastActivityTime = Clock::instance().nowMs();
    return guarded<qint64>(
        QStringLiteral("insert"),
        [statement = insertStatement(contact, true)](Database &db) {
            db.execute(statement);
            return db.lastInsertRowId();
        },
        0);
}

QCoro::Task<qint64> ContactDAO::update(ContactDO &contact, bool withActivity) const
{
    if (withActivity) {
        contact.lastActivityTime = Clock::instance().nowMs();
    }
    return guarded<qint64>(
        QStringLiteral("update"),
        [id = contact.serverId, map = updateColumns(contact)](Database &db) {
            return db.execute(sql::update(kContactsTable, kIdColumn, id, map));
        },
        0);
}

// Matches serverId only, unlike findById, so a personalId changes nothing here.
QCoro::Task<> ContactDAO::updateActivityById(QString id) const
{
    return guardedVoid(QStringLiteral("updateActivity"),
                       [id = std::move(id), now = Clock::instance().nowMs()](Database &db) {
                           db.execute({ QStringLiteral("UPDATE contacts SET lastActivityTime = ? "
                                                       "WHERE serverId = ?"),
                                        { now, id } });
                       });
}

QCoro::Task<std::optional<ContactDO>> ContactDAO::change(QString id, ContactChange change,
                                                         bool withActivity) const
{
    // The time is taken when the call is made, not when the job gets its turn on the database.
    std::optional<qint64> now;
    if (withActivity) {
        now = Clock::instance().nowMs();
    }
    return guarded<std::optional<ContactDO>>(
        QStringLiteral("change"),
        [id = std::move(id), change = std::move(change),
         now](Database &db) -> std::optional<ContactDO> {
            // Reading and writing in the same job applies the change to the row as stored, not to
            // a copy the caller may have loaded earlier.
            const auto rows = db.query(sql::selectById(kContactsTable, kIdColumn, id));
            if (rows.empty()) {
                return std::nullopt;
            }
            ContactDO row = ContactDO::fromMap(rows.front());
            change.applyTo(row);
            // Collects only the columns that the change names. A change of the alias with activity
            // writes just alias and lastActivityTime, and leaves the other columns as they are.
            // The dereferences below rely on applyTo having filled the matching fields.
            ColumnMap fields;
            if (change.type()) {
                fields.set(QStringLiteral("type"), *row.type);
            }
            if (change.alias()) {
                fields.set(QStringLiteral("alias"), *row.alias);
            }
            if (change.changesAvatar()) {
                if (row.avatar) {
                    fields.set(QStringLiteral("avatar"), *row.avatar);
                } else {
                    // Here a missing avatar is a request to clear it, so null is written
                    // explicitly, in contrast to updateColumns.
                    fields.set(QStringLiteral("avatar"), nullptr);
                }
            }
            if (change.changesOptions()) {
                fields.set(QStringLiteral("options"), *row.options);
            }
            if (change.changesInfo()) {
                fields.set(QStringLiteral("info"), *row.info);
            }
            if (now) {
                row.lastActivityTime = now;
                fields.set(QStringLiteral("lastActivityTime"), *now);
            }
            // sql::update throws on an empty map, so a change that names nothing skips the write
            // and returns the row as read.
            if (!fields.isEmpty()) {
                db.execute(sql::update(kContactsTable, kIdColumn, id, fields));
            }
            return row;
        },
        std::nullopt);
}

QCoro::Task<std::vector<ContactDO>> ContactDAO::getList(QString orderBy) const
{
    return guarded<std::vector<ContactDO>>(
        QStringLiteral("getList"),
        [orderBy = std::move(orderBy)](Database &db) {
            // Lists the columns instead of using "*" to keep the avatars out of the result; the
            // contacts returned have none set, whether or not one is stored.
            return fromMaps(db.query(sql::select(
                kContactsTable,
                { QStringLiteral("serverId"), QStringLiteral("personalId"), QStringLiteral("alias"),
                  QStringLiteral("type"), QStringLiteral("color"), QStringLiteral("options"),
                  QStringLiteral("info"), QStringLiteral("lastActivityTime"),
                  QStringLiteral("lastVisitTime") },
                {}, orderBy)));
        },
        {});
}

QCoro::Task<QHash<QString, QByteArray>> ContactDAO::getAvatars(QStringList ids) const
{
    return guarded<QHash<QString, QByteArray>>(
        QStringLiteral("getAvatars"),
        [ids = std::move(ids)](Database &db) {
            QHash<QString, QByteArray> avatars;
            // Avoids a query with an empty IN list.
            if (ids.isEmpty()) {
                return avatars;
            }
            SqlStatement statement;
            statement.sql = QStringLiteral("SELECT serverId, avatar FROM contacts WHERE avatar IS "
                                           "NOT NULL AND serverId IN (%1)")
                                .arg(placeholders(ids.size()));
            for (const QString &id : ids) {
                statement.params.emplace_back(id);
            }
            for (const ColumnMap &row : db.query(statement)) {
                // The column may hold bytes or text; text is returned as its UTF-8 bytes. Ids that
                // are unknown or have no avatar are missing from the result.
                const ColumnValue avatar = row.value(kAvatar);
                avatars.insert(row.value(kIdColumn).textForm(),
                               avatar.isBytes() ? avatar.bytes() : avatar.textForm().toUtf8());
            }
            return avatars;
        },
        {});
}

QCoro::Task<> ContactDAO::updateLastVisit(QHash<QString, StatusDO> statuses) const
{
    return guardedVoid(QStringLiteral("updateLastVisit"),
                       [statuses = std::move(statuses)](Database &db) {
                           std::vector<SqlStatement> statements;
                           for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
                               // Stays default-constructed when the status has no last visit, and
                               // is still written, so the previous time in the row doesn't
                               // survive.
                               ColumnValue lastVisit;
                               if (it.value().lastVisit) {
                                   lastVisit = *it.value().lastVisit;
                               }
                               statements.push_back({ QStringLiteral("UPDATE contacts SET "
                                                                     "lastVisitTime = ? WHERE "
                                                                     "serverId = ?"),
                                                      { lastVisit, it.key() } });
                           }
                           db.batch(statements);
                       });
}

QCoro::Task<> ContactDAO::insertList(const std::vector<ContactDO> &contacts, bool withReplace) const
{
    std::vector<SqlStatement> statements;
    statements.reserve(contacts.size());
    // The statements are built before there is a task, and this function is no coroutine, so an
    // exception here would reach the caller directly. One contact that fails means that none are
    // written.
    try {
        for (const ContactDO &contact : contacts) {
            statements.push_back(insertStatement(contact, withReplace));
        }
    } catch (...) {
        logAccessError(_context, QStringLiteral("insertList"));
        // The empty job gives the caller a task to await that completes in the usual way.
        return guardedVoid(QStringLiteral("insertList"), [](Database &) {});
    }
    return guardedVoid(
        QStringLiteral("insertList"),
        [statements = std::move(statements)](Database &db) { db.batch(statements); });
}

// Hides the generic updateList, which passes toMap() on without dropping an absent avatar.
QCoro::Task<> ContactDAO::updateList(const std::vector<ContactDO> &contacts) const
{
    std::vector<std::pair<QString, ColumnMap>> rows;
    rows.reserve(contacts.size());
    for (const ContactDO &contact : contacts) {
        rows.emplace_back(contact.serverId, updateColumns(contact));
    }
    return updateMapList(std::move(rows));
}

} // namespace vx
