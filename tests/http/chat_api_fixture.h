#pragma once

#include "api_fixture.h"
#include "sample_accounts.h"

#include "http/chat_http_api.h"
#include "test_gateway.h"

namespace vx::test {

using gateway::ChatsModel;

inline QString idOf(const Json &message)
{
    return QString::fromStdString(message["id"].get<std::string>());
}

// Awaits an operation that answers a value, for tables of operations that answer none.
inline QCoro::Task<> discard(QCoro::Task<Json> task)
{
    co_await std::move(task);
}

// The class of the exception the operation ends with, or "none".
inline QString typeOfTask(QCoro::Task<> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return typeOf(std::current_exception());
    }
    return QStringLiteral("none");
}

// Four accounts: the fixture's own (the owner of the groups made by group()), Bob and Carol
// (members) and Dave (an outsider).
class ChatApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        bob = signIn(kBob, QStringLiteral("user-2"));
        carol = signIn(kCarol, QStringLiteral("user-3"));
        dave = signIn(kDave, QStringLiteral("user-4"));
    }

    // A group of the fixture's account with Bob and Carol as members, Dave not in it.
    QString group()
    {
        ChatsModel::Chat &chat = gateway.model().chats().create(kServerId, QStringLiteral("Team"));
        chat.members << kBob << kCarol;
        return chat.id;
    }
    ChatsModel::Chat *chat(const QString &id) { return gateway.model().chats().chat(id); }
    // The content of the only message of that type for that account, decoded.
    Json contentOf(const QString &serverId, const char *type)
    {
        const QList<Json> found = queued(serverId, type);
        EXPECT_EQ(found.size(), 1) << serverId.toStdString() << " " << type;
        if (found.size() != 1 || !found[0].contains("content"))
            return nullptr;
        return Json::parse(found[0]["content"].get<std::string>());
    }
    QByteArray lastBody(const QByteArray &method, const QString &path)
    {
        const auto sent = gateway.requests(method, path);
        EXPECT_FALSE(sent.isEmpty()) << path.toStdString();
        return sent.isEmpty() ? QByteArray() : sent.last().body;
    }

    std::unique_ptr<BaseHttpClient> bob;
    std::unique_ptr<BaseHttpClient> carol;
    std::unique_ptr<BaseHttpClient> dave;
};

} // namespace vx::test
