// ChatHttpAPI over the gateway's group chat service, through the registered client.
#include "api_fixture.h"

#include "http/chat_http_api.h"
#include "http/message_http_api.h"
#include "model/wire/chats.h"
#include "utils/clock.h"

namespace vx::test {
namespace {

using gateway::ChatsModel;

const QString kBob = QStringLiteral("server-2");
const QString kCarol = QStringLiteral("server-3");
const QString kDave = QStringLiteral("server-4");

QString idOf(const Json &message)
{
    return QString::fromStdString(message["id"].get<std::string>());
}

QCoro::Task<> discard(QCoro::Task<Json> task)
{
    co_await std::move(task);
}

QString typeOfTask(QCoro::Task<> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return typeOf(std::current_exception());
    }
    return QStringLiteral("none");
}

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
    // The messages of that type in an account's queue.
    QList<Json> told(const QString &serverId, const char *type)
    {
        QList<Json> found;
        for (const Json &message : gateway.model().pendingMessages(serverId)) {
            if (message.value("type", std::string()) == type)
                found << message;
        }
        return found;
    }
    // The content of the only message of that type for that account, decoded.
    Json contentOf(const QString &serverId, const char *type)
    {
        const QList<Json> found = told(serverId, type);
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

TEST_F(ChatApiTest, CreateChatInvitesTheOtherMembers)
{
    for (const bool withAvatar : { false, true }) {
        SCOPED_TRACE(withAvatar ? "with avatar" : "without avatar");
        gateway.clearLog();
        const OrderedMap<QString> members { { kServerId, "own copy" }, { kBob, "bob's copy" } };
        const std::optional<QByteArray> avatar
            = withAvatar ? std::optional<QByteArray>("PNGDATA") : std::nullopt;
        const Json answer = await(ChatHttpAPI::createChat(QStringLiteral("Team"), avatar, members));

        const auto sent = gateway.requests("POST", QStringLiteral("/api/server/chat"));
        ASSERT_EQ(sent.size(), 1);
        const auto parts = sent[0].parts();
        ASSERT_EQ(parts.size(), withAvatar ? 2 : 1);
        EXPECT_EQ(parts[0].name, QStringLiteral("chat"));
        EXPECT_EQ(parts[0].data,
                  QByteArray(R"({"alias":"Team","members":{"server-1":"own copy",)"
                             R"("server-2":"bob's copy"},"meesagesttl":null})"));
        if (withAvatar) {
            EXPECT_EQ(parts[1].name, QStringLiteral("avatar"));
            EXPECT_EQ(parts[1].fileName, QStringLiteral("avatar"));
            EXPECT_EQ(parts[1].data, QByteArray("PNGDATA"));
        }

        const QString id = QString::fromStdString(answer["id"].get<std::string>());
        const ChatsModel::Chat *created = chat(id);
        ASSERT_TRUE(created);
        EXPECT_EQ(answer["alias"], "Team");
        EXPECT_EQ(answer["admin"], "server-1");
        EXPECT_EQ(created->members, QStringList { kServerId });
        EXPECT_EQ(created->invites, QStringList { kBob });
        if (withAvatar) {
            ASSERT_TRUE(answer["avatarRefId"].is_string());
            const auto *file = gateway.model().file(
                QString::fromStdString(answer["avatarRefId"].get<std::string>()));
            ASSERT_TRUE(file);
            EXPECT_EQ(file->bytes, QByteArray("PNGDATA"));
        } else {
            EXPECT_TRUE(answer["avatarRefId"].is_null());
        }

        const QList<Json> invitations = told(kBob, "CHAT_INVITE");
        ASSERT_EQ(invitations.size(), 1);
        EXPECT_EQ(invitations[0]["sender"], id.toStdString()) << "from the group";
        EXPECT_EQ(Json::parse(invitations[0]["content"].get<std::string>()),
                  (Json { { "serverId", "server-1" }, { "key", "bob's copy" } }));
        EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());
        gateway.model().removeMessages(kBob, { idOf(invitations[0]) });
    }
}

TEST_F(ChatApiTest, GetInfoRoutesEachAnswer)
{
    const QString id = group();
    chat(id)->moderators << kBob;
    chat(id)->invites << kDave;
    const QString outsider = QStringLiteral("server-5");
    auto eve = signIn(outsider, QStringLiteral("user-5"));
    struct Case
    {
        const char *name;
        BaseHttpClient *actor;
        QString chatId;
        std::optional<Fault> fault;
        QString expected;
    };
    const Case cases[] = {
        { "member", nullptr, id, std::nullopt, QStringLiteral("success") },
        { "invitee", dave.get(), id, std::nullopt, QStringLiteral("success") },
        { "outsider", eve.get(), id, std::nullopt, QStringLiteral("forbidden") },
        { "unknown group", nullptr, QStringLiteral("no-such-group"), std::nullopt,
          QStringLiteral("notFound") },
        { "other failure", nullptr, id, Fault::logical(40000),
          QStringLiteral("failure:BadRequestException") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actAs(c.actor);
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server/chat/{id}"), *c.fault);
        Calls outcome;
        std::optional<ChatDO> info;
        await(ChatHttpAPI::getInfo(c.chatId, outcome.value(&info), outcome.failure(),
                                   outcome.event("forbidden"), outcome.event("notFound")));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        if (c.expected == QLatin1String("success")) {
            ASSERT_TRUE(info);
            EXPECT_EQ(info->serverId, id);
            EXPECT_EQ(info->alias, QStringLiteral("Team"));
            EXPECT_EQ(info->admin, kServerId);
            EXPECT_EQ(info->members, (QStringList { kServerId, kBob, kCarol }));
            EXPECT_EQ(info->moderators, QStringList { kBob });
            EXPECT_EQ(info->invites, QStringList { kDave });
            EXPECT_TRUE(info->createDate);
        }
    }
}

TEST_F(ChatApiTest, ChangesTravelAsTheRequestForm)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<Json>(const QString &id)> call;
        Json form; // without "id"
        std::optional<QByteArray> avatar;
        Json toldMembers;
    };
    const Case cases[] = {
        { "owner only",
          [](const QString &id) {
              return ChatHttpAPI::updateChatByMap(id, ChatChanges { .admin = kBob });
          },
          { { "admin", "server-2" } },
          std::nullopt,
          { { "admin", "server-2" }, { "initiator", "server-1" } } },
        { "row with avatar",
          [](const QString &id) {
              ChatDO row;
              row.serverId = id;
              row.alias = QStringLiteral("Renamed");
              row.avatar = QByteArray("JPEG");
              return ChatHttpAPI::updateChat(row);
          },
          { { "alias", "Renamed" } },
          QByteArray("JPEG"),
          nullptr },
        { "row without avatar",
          [](const QString &id) {
              ChatDO row;
              row.serverId = id;
              row.alias = QStringLiteral("Renamed");
              return ChatHttpAPI::updateChat(row);
          },
          { { "alias", "Renamed" } },
          std::nullopt,
          { { "alias", "Renamed" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        const QString id = group();
        const Json answer = await(c.call(id));

        const auto sent = gateway.requests("PUT", QStringLiteral("/api/server/chat"));
        ASSERT_EQ(sent.size(), 1);
        const auto parts = sent[0].parts();
        ASSERT_EQ(parts.size(), c.avatar ? 2 : 1) << "a file part only with an avatar";
        EXPECT_EQ(parts[0].name, QStringLiteral("request"));
        Json form = { { "id", id.toStdString() } };
        form.update(c.form);
        EXPECT_EQ(parts[0].data, QByteArray::fromStdString(form.dump()));
        EXPECT_EQ(answer["id"], id.toStdString());
        if (c.avatar) {
            EXPECT_EQ(parts[1].name, QStringLiteral("avatar"));
            EXPECT_EQ(parts[1].data, *c.avatar);
            ASSERT_TRUE(answer["avatarRefId"].is_string());
            EXPECT_EQ(chat(id)->avatarRefId,
                      QString::fromStdString(answer["avatarRefId"].get<std::string>()));
        } else {
            EXPECT_TRUE(answer["avatarRefId"].is_null());
        }
        for (const QString &member : { kBob, kCarol }) {
            Json expected = c.toldMembers;
            if (expected.is_null())
                expected = { { "alias", "Renamed" }, { "avatarRefId", answer["avatarRefId"] } };
            EXPECT_EQ(contentOf(member, "UPDATE_CHAT_OPTIONS"), expected) << member.toStdString();
            gateway.model().removeMessages(member,
                                           { idOf(told(member, "UPDATE_CHAT_OPTIONS")[0]) });
        }
    }
}

TEST_F(ChatApiTest, DeleteChatAvatarSendsTheBareId)
{
    const QString id = group();
    chat(id)->avatarRefId = QStringLiteral("old-avatar");
    await(ChatHttpAPI::deleteChatAvatar(id));
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/avatar")), id.toUtf8());
    EXPECT_FALSE(chat(id)->avatarRefId);
    EXPECT_EQ(contentOf(kBob, "UPDATE_CHAT_OPTIONS"), (Json { { "avatarRefId", "" } }));
}

TEST_F(ChatApiTest, RoleOperationsShareOneForm)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        const char *path;
        std::function<QCoro::Task<>(const QString &id, Calls &calls)> call;
        const char *toldCarol;
        std::function<void(const ChatsModel::Chat &)> check;
    };
    const Case cases[] = {
        { "add moderator", "POST", "/api/server/chat/moderator",
          [](const QString &id, Calls &) { return ChatHttpAPI::addModerators(id, { kBob }); },
          "CHAT_ADD_MODER",
          [](const ChatsModel::Chat &c) {
              EXPECT_EQ(c.moderators, QStringList { kBob });
          } },
        { "remove moderator", "DELETE", "/api/server/chat/moderator",
          [](const QString &id, Calls &) { return ChatHttpAPI::deleteModerators(id, { kBob }); },
          "CHAT_DEL_MODER",
          [](const ChatsModel::Chat &c) {
              EXPECT_TRUE(c.moderators.isEmpty());
              EXPECT_TRUE(c.isMember(kBob));
          } },
        { "remove member", "DELETE", "/api/server/chat/member",
          [](const QString &id, Calls &calls) {
              return ChatHttpAPI::deleteMember(id, { kBob }, calls.done());
          },
          "CHAT_DEL_USER",
          [](const ChatsModel::Chat &c) {
              EXPECT_FALSE(c.isMember(kBob));
              EXPECT_FALSE(c.moderators.contains(kBob));
          } },
        { "withdraw invitation", "DELETE", "/api/server/chat/invite",
          [](const QString &id, Calls &) { return ChatHttpAPI::deleteInvite(id, { kBob }); },
          "CHAT_INVITE_REJECT",
          [](const ChatsModel::Chat &c) {
              EXPECT_TRUE(c.invites.isEmpty());
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = group();
        if (QByteArray(c.path).endsWith("invite")) {
            chat(id)->members.removeAll(kBob);
            chat(id)->invites << kBob;
        } else if (c.method == "DELETE") {
            chat(id)->moderators << kBob;
        }
        Calls outcome;
        await(c.call(id, outcome));
        EXPECT_EQ(lastBody(c.method, QString::fromUtf8(c.path)),
                  QByteArray(R"({"chatId":")") + id.toUtf8() + R"(","users":["server-2"]})");
        c.check(*chat(id));
        const Json content = contentOf(kCarol, c.toldCarol);
        EXPECT_EQ(content["followers"], (Json { "server-2" }));
        if (QByteArray(c.toldCarol) != "CHAT_INVITE_REJECT") {
            EXPECT_EQ(content["leader"], "server-1");
        }
        EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());
        if (QByteArray(c.path).endsWith("member")) {
            EXPECT_EQ(outcome.log, QStringList { QStringLiteral("success") });
        }
        for (const QString &account : { kBob, kCarol }) {
            for (const Json &message : gateway.model().pendingMessages(account))
                gateway.model().removeMessages(account, { idOf(message) });
        }
    }
}

TEST_F(ChatApiTest, OperationsWithoutCallbacksThrowTheirFailures)
{
    struct Case
    {
        const char *name;
        BaseHttpClient *actor;
        std::function<QCoro::Task<>(const QString &id)> call;
        const char *expected;
    };
    // Carol is a plain member, Bob a moderator, Dave an outsider.
    const Case cases[] = {
        { "member names a moderator", carol.get(),
          [](const QString &id) { return ChatHttpAPI::addModerators(id, { kCarol }); },
          "ForbiddenException" },
        { "moderator removes the owner", bob.get(),
          [](const QString &id) { return ChatHttpAPI::deleteMember(id, { kServerId }, {}); },
          "ForbiddenException" },
        { "owner leaves", nullptr,
          [](const QString &id) { return ChatHttpAPI::deleteSelf(id, true, kServerId); },
          "ForbiddenException" },
        { "moderator of an unknown group", bob.get(),
          [](const QString &) { return ChatHttpAPI::deleteModerators("no-such-group", { kBob }); },
          "NotFoundException" },
        { "outsider withdraws an invitation", dave.get(),
          [](const QString &id) { return ChatHttpAPI::deleteInvite(id, { kBob }); },
          "ForbiddenException" },
        { "member changes the alias", carol.get(),
          [](const QString &id) {
              return discard(ChatHttpAPI::updateChatByMap(id, ChatChanges { .alias = "x" }));
          },
          "ForbiddenException" },
        { "member removes the picture", carol.get(),
          [](const QString &id) { return ChatHttpAPI::deleteChatAvatar(id); },
          "ForbiddenException" },
        { "creation with an unknown member", nullptr,
          [](const QString &) {
              return discard(ChatHttpAPI::createChat("x", std::nullopt, { { "nobody", "k" } }));
          },
          "NotFoundException" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = group();
        chat(id)->moderators << kBob;
        chat(id)->invites << kDave;
        actAs(c.actor);
        EXPECT_EQ(typeOfTask(c.call(id)), QString::fromUtf8(c.expected));
    }
}

TEST_F(ChatApiTest, LeavingTellsTheRemainingMembers)
{
    const QString id = group();
    chat(id)->moderators << kBob;
    actAs(bob.get());
    await(ChatHttpAPI::deleteSelf(id, false, kBob));
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/member")),
              QByteArray(R"({"chatId":")") + id.toUtf8()
                  + R"(","users":["server-2"],"saveHistory":false})");
    EXPECT_EQ(chat(id)->members, (QStringList { kServerId, kCarol }));
    EXPECT_TRUE(chat(id)->moderators.isEmpty());
    for (const QString &member : { kServerId, kCarol })
        EXPECT_EQ(contentOf(member, "CHAT_DEL_USER"),
                  (Json { { "leader", "server-2" }, { "followers", { "server-2" } } }));
    EXPECT_TRUE(gateway.model().pendingMessages(kBob).isEmpty());
    EXPECT_EQ(typeOfTask(ChatHttpAPI::deleteSelf(id, false, kBob)), "NotFoundException")
        << "no longer a member";
}

TEST_F(ChatApiTest, DeleteChatRoutesEachAnswer)
{
    struct Case
    {
        const char *name;
        BaseHttpClient *actor;
        bool known;
        std::optional<Fault> fault;
        QString expected;
    };
    const Case cases[] = {
        { "owner", nullptr, true, std::nullopt, QStringLiteral("success") },
        { "member", bob.get(), true, std::nullopt, QStringLiteral("failure:ForbiddenException") },
        { "unknown group", nullptr, false, std::nullopt, QStringLiteral("notFound") },
        { "other failure", nullptr, true, Fault::logical(40000),
          QStringLiteral("failure:BadRequestException") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.known ? group() : QStringLiteral("no-such-group");
        if (c.known)
            chat(id)->invites << kDave;
        if (c.fault)
            gateway.fail("DELETE", QStringLiteral("/api/server/chat/{id}"), *c.fault);
        actAs(c.actor);
        Calls outcome;
        await(ChatHttpAPI::deleteChat(id, outcome.failure(), outcome.event("notFound"),
                                      outcome.done()));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        if (c.expected == QLatin1String("success")) {
            EXPECT_FALSE(chat(id));
            for (const QString &account : { kBob, kCarol, kDave })
                EXPECT_EQ(told(account, "CHAT_DELETE").size(), 1) << account.toStdString();
        } else if (c.known) {
            EXPECT_TRUE(chat(id));
        }
    }
}

TEST_F(ChatApiTest, AnswersToAnInvitation)
{
    struct Case
    {
        const char *name;
        bool accept;
        bool invited;
        bool known;
        std::optional<Fault> fault;
        QString expected;
        const char *toldMembers;
    };
    const Case cases[] = {
        { "accept", true, true, true, std::nullopt, QStringLiteral("success"), "CHAT_JOIN_USER" },
        { "reject", false, true, true, std::nullopt, QStringLiteral("success"),
          "CHAT_INVITE_REJECT" },
        { "reject for an unknown group", false, true, false, std::nullopt,
          QStringLiteral("notFound"), nullptr },
        { "accept a withdrawn invitation", true, false, true, std::nullopt,
          QStringLiteral("notFound"), nullptr },
        { "other failure", true, true, true, Fault::logical(40000),
          QStringLiteral("failure:BadRequestException"), nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.known ? group() : QStringLiteral("no-such-group");
        if (c.known && c.invited)
            chat(id)->invites << kDave;
        if (c.fault)
            gateway.fail("POST", QStringLiteral("/api/server/chat/accept"), *c.fault);
        actAs(dave.get());
        Calls outcome;
        if (c.accept)
            await(ChatHttpAPI::acceptInvite(id, outcome.failure(), outcome.event("notFound"),
                                            outcome.done()));
        else
            await(ChatHttpAPI::rejectInvite(id, outcome.failure(), outcome.event("notFound"),
                                            outcome.done()));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/accept")),
                  QByteArray(R"({"receiver":")") + id.toUtf8() + R"(","type":")"
                      + (c.accept ? "CHAT_INVITE_ACCEPT" : "CHAT_INVITE_REJECT") + "\"}");
        if (!c.toldMembers)
            continue;
        EXPECT_FALSE(chat(id)->isInvited(kDave));
        EXPECT_EQ(chat(id)->isMember(kDave), c.accept);
        for (const QString &member : { kServerId, kBob, kCarol }) {
            EXPECT_EQ(contentOf(member, c.toldMembers), (Json { { "followers", { "server-4" } } }));
            gateway.model().removeMessages(member, { idOf(told(member, c.toldMembers)[0]) });
        }
        EXPECT_TRUE(gateway.model().pendingMessages(kDave).isEmpty());
    }
}

TEST_F(ChatApiTest, ReportChatRoutesEachAnswer)
{
    const QString id = group();
    struct Case
    {
        const char *name;
        QString chatId;
        std::optional<Fault> fault;
        QStringList expected;
    };
    const Case cases[] = {
        { "group", id, std::nullopt, { "success" } },
        { "person", kBob, std::nullopt, { "success" } },
        { "unknown: no callback at all", "no-such-chat", std::nullopt, {} },
        { "other failure", id, Fault::logical(40000), { "failure:BadRequestException" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            gateway.fail("POST", QStringLiteral("/api/server/complaint/chat"), *c.fault);
        Calls outcome;
        await(ChatHttpAPI::reportChat(c.chatId, QStringLiteral("spam"), outcome.failure(),
                                      outcome.done()));
        EXPECT_EQ(outcome.log, c.expected);
        EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/complaint/chat")),
                  json::toText(ChatReportRequest { c.chatId, QStringLiteral("spam") }).toUtf8())
            << "the mapper's text";
    }
    const auto &complaints = gateway.model().chats().complaints();
    ASSERT_EQ(complaints.size(), 2);
    EXPECT_EQ(complaints[0].chatId, id);
    EXPECT_EQ(complaints[0].reporter, kServerId);
    EXPECT_EQ(complaints[1].reason, QStringLiteral("spam"));
}

TEST_F(ChatApiTest, GroupMessagesReachEveryOtherMember)
{
    const QString id = group();
    CreateMessageRequest request;
    request.pendingId = QStringLiteral("p1");
    request.content = QStringLiteral("encrypted with the group key");
    request.metadata = QStringLiteral(R"({"client-version":"3.2.1"})");
    std::optional<QList<CreateMessageResponse>> answers;
    await(
        ChatHttpAPI::sendChatMessage({ { id, request } }, calls.failure(), calls.value(&answers)));
    ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
    ASSERT_EQ(answers->size(), 1);
    EXPECT_EQ(answers->at(0).pendingId, QStringLiteral("p1"));
    const QString messageId = *answers->at(0).getId();
    for (const QString &member : { kBob, kCarol }) {
        SCOPED_TRACE(member.toStdString());
        const QList<Json> messages = told(member, "CHAT_MESSAGE");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0]["id"], messageId.toStdString());
        EXPECT_EQ(messages[0]["sender"], id.toStdString());
        EXPECT_EQ(messages[0]["content"], "encrypted with the group key");
        EXPECT_EQ(messages[0]["metadata"],
                  (Json { { "client-version", "3.2.1" }, { "sender", "server-1" } }));
    }
    EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());

    await(ChatHttpAPI::editMessage(QStringLiteral("new"), messageId, calls.failure(), calls.done(),
                                   id));
    await(ChatHttpAPI::deleteMessages(id, { messageId }, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, (QStringList { "success", "success", "success" }));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/message")),
              QByteArray(R"({"receiver":")") + id.toUtf8() + R"(","content":"new","userTime":)"
                  + QByteArray::number(Clock::instance().nowMs())
                  + R"(,"type":"CHAT_MESSAGE_EDIT","metadata":"{\"id\":\")" + messageId.toUtf8()
                  + R"(\",\"client-version\":\"3.2.1\"}"})");
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/message")),
              QByteArray(R"({"parentIds":[")") + messageId.toUtf8() + R"("],"chatId":")"
                  + id.toUtf8() + "\"}");
    const QList<Json> edits = told(kBob, "CHAT_MESSAGE_EDIT");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0]["content"], "new");
    EXPECT_EQ(edits[0]["metadata"]["id"], messageId.toStdString());
    EXPECT_EQ(contentOf(kCarol, "CHAT_MESSAGE_DELETE"), (Json { messageId.toStdString() }));
}

TEST_F(ChatApiTest, GroupMessageFailuresReachTheFailureCallback)
{
    const QString id = group();
    CreateMessageRequest request;
    request.metadata = QStringLiteral("{}");
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>(Calls &)> call;
        QString expected;
    };
    const Case cases[] = {
        { "send to an unknown group",
          [&](Calls &c) {
              return ChatHttpAPI::sendChatMessage({ { "no-such-group", request } }, c.failure(),
                                                  [](auto) {});
          },
          QStringLiteral("failure:NotFoundException") },
        { "send as an outsider",
          [&](Calls &c) {
              return ChatHttpAPI::sendChatMessage({ { id, request } }, c.failure(), [](auto) {});
          },
          QStringLiteral("failure:ForbiddenException") },
        { "edit as an outsider",
          [&](Calls &c) { return ChatHttpAPI::editMessage("x", "m1", c.failure(), c.done(), id); },
          QStringLiteral("failure:ForbiddenException") },
        { "delete as an outsider",
          [&](Calls &c) {
              return ChatHttpAPI::deleteMessages(id, { "m1" }, c.failure(), c.done());
          },
          QStringLiteral("failure:ForbiddenException") },
        { "invite as an outsider",
          [&](Calls &c) {
              return ChatHttpAPI::addGroupMembers(id, { { kDave, "k" } }, c.failure(), c.done());
          },
          QStringLiteral("failure:ForbiddenException") },
    };
    actAs(dave.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls outcome;
        await(c.call(outcome));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
    }
    for (const QString &member : { kServerId, kBob, kCarol })
        EXPECT_TRUE(gateway.model().pendingMessages(member).isEmpty());
}

TEST_F(ChatApiTest, AddGroupMembersInvitesEachOnce)
{
    const QString id = group();
    for (int round = 0; round < 2; ++round) {
        await(ChatHttpAPI::addGroupMembers(id, { { kDave, "dave's copy" } }, calls.failure(),
                                           calls.done()));
    }
    EXPECT_EQ(calls.log, (QStringList { "success", "success" }));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/invite")),
              QByteArray(R"({"chatId":")") + id.toUtf8()
                  + R"(","users":{"server-4":"dave's copy"}})");
    EXPECT_EQ(chat(id)->invites, QStringList { kDave }) << "invited once";
    const QList<Json> invitations = told(kDave, "CHAT_INVITE");
    ASSERT_EQ(invitations.size(), 2) << "a repeated invitation carries the key again";
    EXPECT_EQ(Json::parse(invitations[1]["content"].get<std::string>()),
              (Json { { "serverId", "server-1" }, { "key", "dave's copy" } }));
    EXPECT_EQ(contentOf(kBob, "CHAT_ADD_USER"),
              (Json { { "leader", "server-1" }, { "followers", { "server-4" } } }))
        << "the members are told once";
}

TEST_F(ChatApiTest, AGroupLooksAlikeToItsMembers)
{
    // The fixture's account creates the group through the API; Dave sees it from his side.
    const Json created = await(ChatHttpAPI::createChat(
        QStringLiteral("Book club"), std::nullopt, { { kServerId, "own" }, { kDave, "dave's" } }));
    const QString id = QString::fromStdString(created["id"].get<std::string>());

    actAs(dave.get());
    std::optional<QList<ServerMessage>> offline;
    await(MessageHttpAPI::fetchOfflineMessages(calls.failure(), calls.value(&offline)));
    ASSERT_TRUE(offline);
    ASSERT_EQ(offline->size(), 1);
    const ServerMessage invitation = offline->at(0);
    EXPECT_EQ(invitation.type, ServerMessageType::CHAT_INVITE);
    EXPECT_EQ(invitation.sender, id);
    EXPECT_EQ(json::parse(*invitation.content)["key"], "dave's");

    std::optional<ChatDO> before;
    await(ChatHttpAPI::getInfo(id, calls.value(&before), calls.failure()));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->alias, QStringLiteral("Book club"));
    EXPECT_EQ(before->admin, kServerId);
    EXPECT_EQ(before->members, QStringList { kServerId });
    EXPECT_EQ(before->invites, QStringList { kDave });

    await(MessageHttpAPI::sendReceiveMessagesConfirmation({ invitation.id }, {}, calls.failure(),
                                                          calls.done()));
    await(ChatHttpAPI::acceptInvite(id, calls.failure(), calls.event("notFound"), calls.done()));
    std::optional<ChatDO> after;
    await(ChatHttpAPI::getInfo(id, calls.value(&after), calls.failure()));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->members, (QStringList { kServerId, kDave }));
    EXPECT_TRUE(after->invites.isEmpty());

    actAs(nullptr);
    std::optional<QList<ServerMessage>> ownerSees;
    await(MessageHttpAPI::fetchOfflineMessages(calls.failure(), calls.value(&ownerSees)));
    ASSERT_TRUE(ownerSees && ownerSees->size() == 1);
    EXPECT_EQ(ownerSees->at(0).type, ServerMessageType::CHAT_JOIN_USER);
    EXPECT_EQ(json::parse(*ownerSees->at(0).content)["followers"], (Json { "server-4" }));

    CreateMessageRequest hello;
    hello.content = QStringLiteral("hello");
    hello.metadata = QStringLiteral("{}");
    await(ChatHttpAPI::sendChatMessage({ { id, hello } }, calls.failure(), [](auto) {}));
    actAs(dave.get());
    std::optional<QList<ServerMessage>> daveSees;
    await(MessageHttpAPI::fetchOfflineMessages(calls.failure(), calls.value(&daveSees)));
    ASSERT_TRUE(daveSees && daveSees->size() == 1);
    EXPECT_EQ(daveSees->at(0).type, ServerMessageType::CHAT_MESSAGE);
    EXPECT_EQ(daveSees->at(0).metadata["sender"], "server-1");
    EXPECT_FALSE(calls.log.join(QLatin1Char(',')).contains(QStringLiteral("failure")))
        << calls.log.join(QLatin1Char(',')).toStdString();
}

} // namespace
} // namespace vx::test
