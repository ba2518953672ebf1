/*
 * Reads a chat piece by piece, using a position in the order (createDate, id) instead of an
 * offset, so messages that arrive meanwhile do not shift the pages. A reader starts with
 * getNewestPage, makes a cursor from the oldest row it holds, and passes that to getPageBefore for
 * the rows above. getRange reads the stretch between two cursors. The page statements sort newest
 * first so that LIMIT keeps the right end, and their rows are reversed afterwards.
 */
#include "db/dao/message_dao.h"

#include <algorithm>

namespace vx {

namespace {

std::vector<MessageDO> queryRows(Database &db, const SqlStatement &statement)
{
    return CRUDRepository<MessageDO>::fromMaps(db.query(statement));
}

// Rows read newest first, handed out oldest first.
std::vector<MessageDO> reversed(std::vector<MessageDO> rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace

MessageCursor MessageCursor::of(const MessageDO &message)
{
    // The id is part of the position because several messages can share one millisecond; the time
    // alone would skip or repeat some of them at a page border.
    return { message.createDate.toMSecsSinceEpoch(), message.id };
}

// The statements name the columns of the index messages_chat_date in its order, so that SQLite
// walks the chat's range of the index instead of sorting the chat (see migrator.cpp).

SqlStatement MessageDAO::newestPageStatement(const QString &chatId, int limit)
{
    // Of the times 1 to 5 a limit of 3 reads 5, 4, 3, which getNewestPage turns into 3, 4, 5. With
    // ascending order LIMIT would keep 1, 2, 3 instead.
    return { QStringLiteral("SELECT * FROM messages WHERE chatId = ? ORDER BY createDate DESC, "
                            "id DESC LIMIT ?"),
             { chatId, limit } };
}

SqlStatement MessageDAO::pageBeforeStatement(const QString &chatId, const MessageCursor &before,
                                             int limit)
{
    // The pair is compared as a whole, time first. Before (1000, "b") come all rows with time 999
    // and the row (1000, "a"), but not (1000, "b") itself, so the cursor's own row is not read
    // twice.
    return { QStringLiteral("SELECT * FROM messages WHERE chatId = ? AND (createDate, id) < (?, ?) "
                            "ORDER BY createDate DESC, id DESC LIMIT ?"),
             { chatId, before.createDateMs, before.id, limit } };
}

SqlStatement MessageDAO::pinnedStatement(const QString &chatId)
{
    // "isPinned = 1" exactly: the condition of the partial index messages_chat_pinned.
    return { QStringLiteral("SELECT * FROM messages WHERE chatId = ? AND isPinned = 1 ORDER BY "
                            "createDate ASC, id ASC"),
             { chatId } };
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getNewestPage(QString chatId, int limit) const
{
    return unguarded<std::vector<MessageDO>>(
        [statement = newestPageStatement(chatId, limit)](Database &db) {
            return reversed(queryRows(db, statement));
        });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getPageBefore(QString chatId, MessageCursor before,
                                                              int limit) const
{
    return unguarded<std::vector<MessageDO>>(
        [statement = pageBeforeStatement(chatId, before, limit)](Database &db) {
            return reversed(queryRows(db, statement));
        });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getRange(QString chatId, MessageCursor from,
                                                         MessageCursor before) const
{
    return unguarded<std::vector<MessageDO>>([chatId = std::move(chatId), from = std::move(from),
                                              before = std::move(before)](Database &db) {
        // Leaving out the upper end lets adjoining ranges meet without sharing a row. There is no
        // LIMIT, so the two cursors alone decide how much is read; if from is not below before,
        // the result is empty.
        return queryRows(
            db,
            { QStringLiteral("SELECT * FROM messages WHERE chatId = ? AND (createDate, id) >= "
                             "(?, ?) AND (createDate, id) < (?, ?) ORDER BY createDate ASC, "
                             "id ASC"),
              { chatId, from.createDateMs, from.id, before.createDateMs, before.id } });
    });
}

QCoro::Task<std::vector<MessageDO>> MessageDAO::getPinnedMessages(QString chatId) const
{
    // This statement already sorts oldest first, so its rows are not reversed.
    return unguarded<std::vector<MessageDO>>(
        [statement = pinnedStatement(chatId)](Database &db) { return queryRows(db, statement); });
}

QCoro::Task<std::optional<MessageDO>> MessageDAO::getOldestMessage(QString chatId) const
{
    return unguarded<std::optional<MessageDO>>(
        [chatId = std::move(chatId)](Database &db) -> std::optional<MessageDO> {
            std::vector<MessageDO> rows = queryRows(
                db,
                { QStringLiteral("SELECT * FROM messages WHERE chatId = ? ORDER BY createDate "
                                 "ASC, id ASC LIMIT 1"),
                  { chatId } });
            if (rows.empty())
                return std::nullopt;
            // front() gives a reference, so without the move the whole message would be copied.
            return std::move(rows.front());
        });
}

} // namespace vx
