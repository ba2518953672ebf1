#pragma once

// A database of two chats, 100,000 and 1,000 messages, interleaved in insertion order, and one
// store over it: the chats the chat benchmarks open.
#include "database_home.h"

#include "actions/messages/message_actions.h"
#include "db/dao/message_dao.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "run_task.h"
#include "system/logger_factory.h"

#include <QEventLoop>
#include <QTemporaryDir>

namespace vx::bench {

inline void awaitVoid(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto run = [](QCoro::Task<> task, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
        loop->quit();
    };
    auto runner = run(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

inline const QString kBig = QStringLiteral("big-chat");
inline const QString kSmall = QStringLiteral("small-chat");
inline constexpr int kBigCount = 100'000;
inline constexpr int kSmallCount = 1'000;

// Every loaded conversation forgotten, so that the next load opens the chat anew.
struct ForgetConversationsReducer : StateReducer
{
    std::optional<AppState> reduce() const
    {
        AppState next = state();
        next.conversations = {};
        return next;
    }
};

inline std::vector<MessageDO> chatRows(const QString &chatId, int count)
{
    std::vector<MessageDO> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        MessageDO message(chatId,
                          QStringLiteral("Message number %1 with some ordinary text").arg(i),
                          QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(i) * 1000),
                          chatId + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("{\"ttl\":null,\"client-version\":\"3.2.1\"}"),
                          MessageStatus::READ, MessageType::TEXT);
        message.sender = i % 2 ? chatId : QStringLiteral("own");
        message.receiver = i % 2 ? QStringLiteral("own") : chatId;
        message.userTime = message.createDate;
        // A few pinned ones, spread over the chat.
        message.isPinned = i % (count / 4) == 7;
        rows.push_back(std::move(message));
    }
    return rows;
}

// One database with both chats, interleaved in insertion order, and one store.
struct Env : DatabaseHome
{
    Env()
    {
        std::vector<MessageDO> big = chatRows(kBig, kBigCount);
        std::vector<MessageDO> small = chatRows(kSmall, kSmallCount);
        std::vector<MessageDO> all;
        all.reserve(big.size() + small.size());
        const std::size_t step = big.size() / small.size();
        for (std::size_t i = 0; i < big.size(); ++i) {
            all.push_back(std::move(big[i]));
            if (i % step == 0 && i / step < small.size())
                all.push_back(std::move(small[i / step]));
        }
        awaitVoid(MessageDAO().insertList(all));
    }
};

inline Env &env()
{
    static Env instance;
    return instance;
}

} // namespace vx::bench
