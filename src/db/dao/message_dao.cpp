/*
 * Turns each request on the messages table into SQL with bound values and runs it in a job that is
 * handed the Database. The jobs own copies of their arguments, so nothing in them points back to
 * the caller's strings. Calls through guarded pass a fallback value, while calls through unguarded
 * pass none and let failures out. Full rows become MessageDO objects in queryMessages; counts, ids
 * and last messages are read column by column. Status and type are stored as the text of their
 * enum, so every filter has to use that same text.
 */
#include "db/dao/message_dao.h"

#include "utils/clock.h"

namespace vx {

namespace {

// Used where a helper composes the SQL. The statements written out in full name the table
// themselves, so a new table name has to be changed in both places.
const QString kMessagesTable = QStringLiteral("messages");

// One source for the status text, both for the value that setStatus writes and for the filters
// that look for it.
QString statusName(MessageStatus status)
{
    return enumText(status);
}

std::vector<MessageDO> queryMessages(Database &db, const SqlStatement &statement)
{
    return CRUDRepository<MessageDO>::fromMaps(db.query(statement));
}

} // namespace

MessageDAO::MessageDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), kMessagesTable, std::move(provider))
{
}

QCoro::Task<std::optional<MessageDO>> MessageDAO::findById(QString id) const
{
    return findRowById(std::move(id));
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getByIds(QStringList ids) const
{
    return guarded<std::vector<MessageDO>>(
        QStringLiteral("getByIds"),
        [ids = std::move(ids)](Database &db) {
            // Each slice sorts only its own rows. With 501 ids the row of the last id comes after
            // the first 500, even if it is the oldest of all, so a caller that needs one overall
            // order must sort again.
            const auto statements
                = sql::sliced(QStringLiteral("SELECT * FROM messages WHERE id IN "), ids, {},
                              QStringLiteral(" ORDER BY createDate ASC"));
            // One transaction spans the slices, so that they all read the same state of the table
            // and no write falls between two of them.
            return db.transaction([&] {
                std::vector<MessageDO> result;
                for (const SqlStatement &statement : statements) {
                    auto slice = queryMessages(db, statement);
                    std::move(slice.begin(), slice.end(), std::back_inserter(result));
                }
                return result;
            });
        },
        {});
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getList(ColumnMap conditions) const
{
    return guarded<std::vector<MessageDO>>(
        QStringLiteral("getList"),
        [conditions = std::move(conditions)](Database &db) {
            return queryMessages(
                db, sql::select(kMessagesTable, {}, conditions, QStringLiteral("createDate ASC")));
        },
        {});
}

QCoro::Task<QStringList> MessageDAO::getUnread(QString chatId, QString ownId) const
{
    return guarded<QStringList>(
        QStringLiteral("getUnread"),
        [chatId = std::move(chatId), ownId = std::move(ownId)](Database &db) {
            // A row whose sender is NULL is not listed, because a comparison with NULL is not true
            // in SQL.
            QStringList ids;
            for (const ColumnMap &row :
                 db.query({ QStringLiteral("SELECT id from messages WHERE status = ? AND "
                                           "chatId = ? AND sender != ?"),
                            { statusName(MessageStatus::RECEIVED), chatId, ownId } })) {
                ids.append(row.value(u"id").textForm());
            }
            return ids;
        },
        {});
}

QCoro::Task<qint64> MessageDAO::getUnreadCount(QString chatId) const
{
    return guarded<qint64>(
        QStringLiteral("getUnreadCount"),
        [chatId = std::move(chatId)](Database &db) -> qint64 {
            // The receiver is compared with the chatId column of the same row, not with a bound
            // value, so no own id is needed. In chat "a" a received message with receiver "me"
            // counts, and one with receiver "a" does not.
            const auto rows = db.query(
                { QStringLiteral("SELECT COUNT(*) as count FROM messages WHERE status = ? AND "
                                 "chatId = ? and receiver != chatId"),
                  { statusName(MessageStatus::RECEIVED), chatId } });
            // COUNT without GROUP BY gives one row even when nothing matches; the test for empty
            // keeps front() from being called on an empty result.
            return rows.empty() ? 0 : rows.front().value(u"count").integer();
        },
        0);
}

// Only the status goes into the SQL text, and it comes from an enum constant; the own id stays a
// bound value, since it may hold any characters.
SqlStatement MessageDAO::unreadCountsStatement(const QString &ownId)
{
    // The status as a literal, so that the partial index of the unread rows serves it.
    return { QStringLiteral("SELECT chatId, COUNT(*) as count FROM messages WHERE status = '%1' "
                            "AND sender != ? GROUP BY chatId")
                 .arg(statusName(MessageStatus::RECEIVED)),
             { ownId } };
}

// All chat ids travel as one bound JSON array, which json_each unfolds into rows, so the SQL stays
// the same for any number of chats. For "a" and "b" the value is ["a","b"], and the inner query
// runs once per id. Among rows with the same createDate the greatest id wins. A chat without
// messages yields NULL, which matches no rowid, so it is absent from the result; an id listed
// twice still gives one row.
SqlStatement MessageDAO::lastMessagesStatement(const QStringList &chatIds)
{
    // Each chat's newest row through the (chatId, createDate, id) index from its end, rather
    // than a GROUP BY that visits every row of every chat.
    Json ids = Json::array();
    for (const QString &id : chatIds)
        ids.push_back(id.toStdString());
    return { QStringLiteral("SELECT chatId, id, sender, content, createDate AS date, status, "
                            "metadata, type FROM messages WHERE rowid IN (SELECT (SELECT rowid "
                            "FROM messages AS newest WHERE newest.chatId = chats.value ORDER BY "
                            "newest.createDate DESC, newest.id DESC LIMIT 1) FROM json_each(?) "
                            "AS chats)"),
             { QString::fromStdString(ids.dump()) } };
}

// Only the presence of a date is tested, so rows whose date has already passed are included until
// removeExpiredMessages deletes them.
SqlStatement MessageDAO::expiringStatement()
{
    return { QStringLiteral("SELECT * FROM messages WHERE expirationDate IS NOT NULL ORDER BY "
                            "createDate DESC"),
             {} };
}

QCoro::Task<QHash<QString, qint64>> MessageDAO::getUnreadCounts(QString ownId) const
{
    return guarded<QHash<QString, qint64>>(
        QStringLiteral("getUnreadCounts"),
        [ownId = std::move(ownId)](Database &db) {
            QHash<QString, qint64> counts;
            for (const ColumnMap &row : db.query(unreadCountsStatement(ownId))) {
                // GROUP BY gives one row per chat, so an insert here does not overwrite an earlier
                // count.
                counts.insert(row.value(u"chatId").textForm(), row.value(u"count").integer());
            }
            return counts;
        },
        {});
}

QCoro::Task<QHash<QString, ColumnMap>>
MessageDAO::getLastMessagesByContacts(QStringList chatIds) const
{
    return guarded<QHash<QString, ColumnMap>>(
        QStringLiteral("getLastMessagesByContacts"),
        [chatIds = std::move(chatIds)](Database &db) {
            QHash<QString, ColumnMap> result;
            const SqlStatement statement = lastMessagesStatement(chatIds);
            for (const ColumnMap &row : db.query(statement)) {
                ColumnMap last;
                last.set(QStringLiteral("id"), row.value(u"id"));
                last.set(QStringLiteral("sender"), row.value(u"sender"));
                last.set(QStringLiteral("content"), row.value(u"content"));
                // The statement returns the creation time under the alias date; it is stored here
                // under the column's own name, which is the key the callers read.
                last.set(QStringLiteral("createDate"), row.value(u"date"));
                last.set(QStringLiteral("status"), row.value(u"status"));
                last.set(QStringLiteral("metadata"), row.value(u"metadata"));
                last.set(QStringLiteral("type"), row.value(u"type"));
                result.insert(row.value(u"chatId").textForm(), std::move(last));
            }
            return result;
        },
        {});
}

QCoro::Task<QHash<QString, std::vector<MessageDO>>>
MessageDAO::getNewMessagesByContacts(qint64 sinceMs) const
{
    return guarded<QHash<QString, std::vector<MessageDO>>>(
        QStringLiteral("getNewMessagesByContacts"),
        [sinceMs](Database &db) {
            QHash<QString, std::vector<MessageDO>> result;
            for (MessageDO &message :
                 queryMessages(db,
                               { QStringLiteral("SELECT * FROM messages WHERE createDate >= ?"),
                                 { sinceMs } })) {
                // The first message of a chat creates its list. The key is read before push_back
                // moves the message's contents away, so chatId is still intact when it is looked
                // up.
                result[message.chatId].push_back(std::move(message));
            }
            return result;
        },
        {});
}

// Builds the text and the values side by side; the placeholders are positional, so both must keep
// the same order. There are 9 values without quoted media and 11 with it. AND binds tighter than
// OR, so each metadata test applies only to the type named just before it: FORWARD looks at
// mediaType, QUOTE at replyType.
SqlStatement MessageDAO::messagesOfTypesStatement(bool includeQuotedMedia, const QString &chatId,
                                                  MessageType type)
{
    const QString name = enumText(type);
    SqlStatement statement;
    // The text stops with two groups still open, so that the optional tests below join the
    // metadata tests of QUOTE and not those of the other types.
    statement.sql = QStringLiteral(
        "SELECT * FROM messages WHERE chatId = ? AND (type = ? OR type = ? AND (metadata LIKE ? "
        "OR metadata LIKE ?) OR type = ? AND (metadata LIKE ? OR metadata LIKE ?");
    // Metadata is searched as plain text, so each key is tried with and without a space after the
    // colon.
    statement.params = {
        chatId,
        name,
        QStringLiteral("FORWARD"),
        QStringLiteral("%\"mediaType\": \"%1\"%").arg(name),
        QStringLiteral("%\"mediaType\":\"%1\"%").arg(name),
        QStringLiteral("QUOTE"),
        QStringLiteral("%\"replyType\": \"%1\"%").arg(name),
        QStringLiteral("%\"replyType\":\"%1\"%").arg(name),
    };
    if (includeQuotedMedia) {
        // Both layouts of the metadata, like the other keys.
        statement.sql += QStringLiteral(" OR metadata LIKE ? OR metadata LIKE ?");
        statement.params.emplace_back(QStringLiteral("%\"quotedMessageType\": \"MEDIA\"%"));
        statement.params.emplace_back(QStringLiteral("%\"quotedMessageType\":\"MEDIA\"%"));
    }
    // The first parenthesis closes the tests of QUOTE, the second the whole choice of types. The
    // test for expired content therefore applies to plain messages, forwards and quotes alike.
    statement.sql += QStringLiteral(")) AND metadata NOT LIKE ? ORDER BY createDate DESC");
    statement.params.emplace_back(QStringLiteral("%\"isContentExpired\":true%"));
    return statement;
}

QCoro::Task<std::vector<MessageDO>>
MessageDAO::getMessagesOfTypes(bool includeQuotedMedia, QString chatId, MessageType type) const
{
    // The statement is built before the job is handed over, so the job carries only finished SQL
    // and its values.
    return unguarded<std::vector<MessageDO>>(
        [statement = messagesOfTypesStatement(includeQuotedMedia, chatId, type)](Database &db) {
            return queryMessages(db, statement);
        });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getMessagesWithLinks(QString chatId) const
{
    return unguarded<std::vector<MessageDO>>([chatId = std::move(chatId)](Database &db) {
        // The patterns match anywhere in the text, so a lone @ or the letters www are enough. The
        // result is a set of candidates, and the caller still has to find the actual link.
        return queryMessages(
            db,
            { QStringLiteral("SELECT * FROM messages WHERE chatId = ? AND type NOT IN "
                             "(?, ?, ?) AND (content LIKE ? OR content LIKE ? OR content "
                             "LIKE ?) ORDER BY createDate DESC"),
              { chatId, enumText(MessageType::SERVICE), enumText(MessageType::STICKER),
                enumText(MessageType::EMOJI), QStringLiteral("%http%"), QStringLiteral("%www%"),
                QStringLiteral("%@%") } });
    });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getPendingMessages() const
{
    return unguarded<std::vector<MessageDO>>([](Database &db) {
        return queryMessages(
            db,
            { QStringLiteral("SELECT * FROM messages WHERE status = ? ORDER BY createDate ASC"),
              { statusName(MessageStatus::PENDING) } });
    });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getMessagesWithExpirationDate() const
{
    return unguarded<std::vector<MessageDO>>(
        [](Database &db) { return queryMessages(db, expiringStatement()); });
}

QCoro::Task<qint64> MessageDAO::removeExpiredMessages() const
{
    // The time is taken when the method is called, not when the job runs. The limit is strict: at
    // 5000 a row with 4999 goes and one with 5000 stays. Rows without an expiration date stay too,
    // since NULL is never below a number.
    return unguarded<qint64>([now = Clock::instance().nowMs()](Database &db) {
        return db.execute(
            { QStringLiteral("DELETE FROM messages WHERE expirationDate < ?"), { now } });
    });
}

QCoro::Task<> MessageDAO::deleteAllByChatIds(QStringList chatIds) const
{
    return guardedVoid(
        QStringLiteral("deleteAllByChatIds"), [chatIds = std::move(chatIds)](Database &db) {
            db.batch(sql::sliced(QStringLiteral("DELETE FROM messages WHERE chatId IN "), chatIds));
        });
}

// The public method passes its own name, so that guarded receives that one and not the name of
// this shared helper.
QCoro::Task<> MessageDAO::setStatus(QString method, QStringList ids, MessageStatus status) const
{
    return guardedVoid(std::move(method), [ids = std::move(ids), status](Database &db) {
        // The status is bound ahead of the ids because SET comes before IN: for two ids the values
        // are status, id, id. The row's present status is not tested, so the last call decides.
        db.batch(sql::sliced(QStringLiteral("UPDATE messages SET status = ? WHERE id IN "), ids,
                             { statusName(status) }));
    });
}

QCoro::Task<> MessageDAO::confirmRead(QStringList ids) const
{
    return setStatus(QStringLiteral("confirmRead"), std::move(ids), MessageStatus::READ);
}

QCoro::Task<> MessageDAO::confirmReceived(QStringList ids) const
{
    return setStatus(QStringLiteral("confirmReceived"), std::move(ids), MessageStatus::RECEIVED);
}

QCoro::Task<> MessageDAO::updateById(QString id, MessageDO message) const
{
    // The message is turned into columns here, before the job is handed over. When no row has the
    // given id the UPDATE changes nothing; it does not insert the message.
    return guardedVoid(QStringLiteral("updateById"),
                       [id = std::move(id), map = message.toMap()](Database &db) {
                           db.execute(sql::update(kMessagesTable, QStringLiteral("id"), id, map));
                       });
}

} // namespace vx
