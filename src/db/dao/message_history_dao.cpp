/*
 * Finds the messages that have outlived their chat's lifetime with one query per chat, and gives
 * back their ids without deleting anything.
 */
#include "db/dao/message_history_dao.h"

namespace vx {

MessageHistoryDAO::MessageHistoryDAO(std::shared_ptr<DBProvider> provider)
    : BaseDAO(QStringLiteral("id"), QStringLiteral("messages"), std::move(provider))
{
}

SqlStatement MessageHistoryDAO::olderThanStatement(const Lifetime &chat, qint64 nowMs)
{
    // The division drops the milliseconds. At 10500 with a lifetime of 4 seconds the limit is (10
    // - 4) * 1000 = 6000, so 5999 is found and 6000 is not.
    return {
        QStringLiteral(
            "SELECT id, chatId FROM messages WHERE chatId = ? AND createDate < (? - ?) * 1000"),
        { chat.chatId, nowMs / 1000, chat.seconds }
    };
}

QCoro::Task<std::vector<MessageHistoryDAO::OldMessage>>
MessageHistoryDAO::getOlderThan(std::vector<Lifetime> chats, qint64 nowMs) const
{
    return unguarded<std::vector<OldMessage>>([chats = std::move(chats), nowMs](Database &db) {
        std::vector<OldMessage> found;
        for (const Lifetime &chat : chats) {
            for (const ColumnMap &row : db.query(olderThanStatement(chat, nowMs)))
                found.push_back({ row.value(u"id").text(), row.value(u"chatId").text() });
        }
        return found;
    });
}

} // namespace vx
