#pragma once

#include "db/crud_repository.h"
#include "model/dto/message_do.h"

#include <vector>

namespace vx {

// The reads of "messages" that keep a chat within its message lifetime. Failures reach the
// caller.
class MessageHistoryDAO : public BaseDAO<MessageDO>
{
public:
    struct Lifetime
    {
        QString chatId;
        // Seconds.
        qint64 seconds = 0;
    };
    struct OldMessage
    {
        QString id;
        QString chatId;
        bool operator==(const OldMessage &) const = default;
    };

    explicit MessageHistoryDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    // For each chat in order, its rows created more than its lifetime before `nowMs`, in row
    // order; all chats in one job of the database worker.
    QCoro::Task<std::vector<OldMessage>> getOlderThan(std::vector<Lifetime> chats,
                                                      qint64 nowMs) const;

    // Rows of the chat whose createDate lies below (now in whole seconds − lifetime) × 1000; the
    // chat id, the time and the lifetime are bound values.
    static SqlStatement olderThanStatement(const Lifetime &chat, qint64 nowMs);
};

} // namespace vx
