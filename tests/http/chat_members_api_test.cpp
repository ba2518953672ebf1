// ChatHttpAPI over the gateway's group chat service: members, roles and invitations.
#include "chat_api_fixture.h"

#include "http/message_http_api.h"

namespace vx::test {
namespace {

// Every row starts from its own group, runs one operation as the fixture's account and checks the
// request, the group's new state and who was told. The rows differ in method, path and effect,
// while the body keeps one form: the group's id and the list of accounts concerned.
TEST_F(ChatApiTest, RoleOperationsShareOneForm)
{
    using Chat = ChatsModel::Chat;
    struct Case
    {
        const char *name;
        QByteArray method;
        const char *path;
        // Changes the gateway's group directly, not through the API, so the preparation itself
        // sends no request and queues no message that the counts below would pick up.
        std::function<void(Chat &)> prepare;
        std::function<QCoro::Task<>(const QString &id, Calls &calls)> call;
        // What the other members are told; the invitation ones name no leader.
        const char *told;
        // True where the message names who acted as "leader" beside the "followers" it concerns.
        bool led;
        std::function<void(const Chat &)> check;
    };
    // Both removals need Bob to be a moderator first; otherwise the checks that he no longer is
    // one would pass without the call doing anything.
    const auto moderatorBob = [](Chat &c) {
        c.moderators << kBob;
    };
    const Case cases[] = {
        { "add moderator", "POST", "/api/server/chat/moderator", [](Chat &) {},
          [](const QString &id, Calls &) { return ChatHttpAPI::addModerators(id, { kBob }); },
          "CHAT_ADD_MODER", true,
          [](const Chat &c) {
              EXPECT_EQ(c.moderators, QStringList { kBob });
          } },
        { "remove moderator", "DELETE", "/api/server/chat/moderator", moderatorBob,
          [](const QString &id, Calls &) { return ChatHttpAPI::deleteModerators(id, { kBob }); },
          "CHAT_DEL_MODER", true,
          [](const Chat &c) {
              EXPECT_TRUE(c.moderators.isEmpty());
              // Taking the role away must leave the membership alone.
              EXPECT_TRUE(c.isMember(kBob));
          } },
        { "remove member", "DELETE", "/api/server/chat/member", moderatorBob,
          [](const QString &id, Calls &calls) {
              return ChatHttpAPI::deleteMember(id, { kBob }, calls.done());
          },
          "CHAT_DEL_USER", true,
          [](const Chat &c) {
              EXPECT_FALSE(c.isMember(kBob));
              EXPECT_FALSE(c.moderators.contains(kBob)) << "a removed moderator too";
          } },
        { "withdraw invitation", "DELETE", "/api/server/chat/invite",
          [](Chat &c) {
              // Bob belongs to the fixture's group from the start, so he is moved from the members
              // to the invited to have an invitation that can be withdrawn.
              c.members.removeAll(kBob);
              c.invites << kBob;
          },
          [](const QString &id, Calls &) { return ChatHttpAPI::deleteInvite(id, { kBob }); },
          "CHAT_INVITE_REJECT", false,
          [](const Chat &c) {
              EXPECT_TRUE(c.invites.isEmpty());
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = group();
        c.prepare(*chat(id));
        // A log of its own for the row, so deleteMember's "success" does not land in the fixture's
        // calls, where the last check of this test expects exactly one entry.
        Calls outcome;
        await(c.call(id, outcome));
        // Compared as bytes, so the order of the keys and the missing spaces count too. For a
        // group "g" the body is {"chatId":"g","users":["server-2"]}.
        EXPECT_EQ(lastBody(c.method, QString::fromUtf8(c.path)),
                  QByteArray(R"({"chatId":")") + id.toUtf8() + R"(","users":["server-2"]})");
        c.check(*chat(id));
        // The nested braces build an object from key and value pairs, here
        // {"followers":["server-2"]}; a led operation adds "leader":"server-1", the account that
        // acted.
        Json expected = { { "followers", { "server-2" } } };
        if (c.led)
            expected = { { "leader", "server-1" }, { "followers", { "server-2" } } };
        EXPECT_EQ(contentOf(kCarol, c.told), expected);
        EXPECT_EQ(queued(kBob, c.told).size(), 1) << "the one concerned is told too";
        // Whoever acts gets no message about it.
        EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());
        // The gateway is shared by all rows, so both inboxes are emptied before the next one
        // counts its messages.
        for (const QString &account : { kBob, kCarol }) {
            for (const Json &message : gateway.model().pendingMessages(account))
                gateway.model().removeMessages(account, { idOf(message) });
        }
    }
    // deleteMember's success callback, the only one of these operations.
    const QString id = group();
    await(ChatHttpAPI::deleteMember(id, { kCarol }, calls.done()));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
}

// These calls have no failure callback, so a refusal by the gateway has to come out of the awaited
// task as an exception. Each row pairs an actor with something that actor may not do, or with a
// group or account that does not exist.
TEST_F(ChatApiTest, OperationsWithoutCallbacksThrowTheirFailures)
{
    struct Case
    {
        const char *name;
        // nullptr stands for the fixture's own account, which owns the group.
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
              // discard turns the task into the QCoro::Task<> that call must return. The exception
              // still has to pass through it for typeOfTask to see.
              return discard(ChatHttpAPI::updateChatByMap(id, ChatChanges { .alias = "x" }));
          },
          "ForbiddenException" },
        { "member removes the picture", carol.get(),
          [](const QString &id) { return ChatHttpAPI::deleteChatAvatar(id); },
          "ForbiddenException" },
        { "creation with an unknown member", nullptr,
          [](const QString &) {
              // createChat yields the created group as Json, which is dropped here. This row does
              // not use the prepared group: it fails because "nobody" has no account.
              return discard(ChatHttpAPI::createChat("x", std::nullopt, { { "nobody", "k" } }));
          },
          "NotFoundException" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = group();
        // The roles are written straight into the model for each new group. Dave holds an
        // invitation himself, yet that gives him no right over another one: his row expects
        // ForbiddenException.
        chat(id)->moderators << kBob;
        chat(id)->invites << kDave;
        // Set in every row, nullptr included, because the actor of the row before stays in force
        // until it is replaced.
        actAs(c.actor);
        EXPECT_EQ(typeOfTask(c.call(id)), QString::fromUtf8(c.expected));
    }
}

// Leaving uses the same method and path as removing a member; the account names itself in "users"
// and the body gains "saveHistory".
TEST_F(ChatApiTest, LeavingTellsTheRemainingMembers)
{
    const QString id = group();
    chat(id)->moderators << kBob;
    actAs(bob.get());
    // The second argument arrives as "saveHistory" in the body, the third as the only entry of
    // "users".
    await(ChatHttpAPI::deleteSelf(id, false, kBob));
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/member")),
              QByteArray(R"({"chatId":")") + id.toUtf8()
                  + R"(","users":["server-2"],"saveHistory":false})");
    // The others keep their order, and the moderator's role goes together with the membership.
    EXPECT_EQ(chat(id)->members, (QStringList { kServerId, kCarol }));
    EXPECT_TRUE(chat(id)->moderators.isEmpty());
    // Leader and follower are both Bob, which sets leaving apart from a removal by the owner,
    // where the leader is "server-1".
    for (const QString &member : { kServerId, kCarol })
        EXPECT_EQ(contentOf(member, "CHAT_DEL_USER"),
                  (Json { { "leader", "server-2" }, { "followers", { "server-2" } } }));
    EXPECT_TRUE(gateway.model().pendingMessages(kBob).isEmpty());
    EXPECT_EQ(typeOfTask(ChatHttpAPI::deleteSelf(id, false, kBob)), "NotFoundException")
        << "no longer a member";
}

// Accepting and rejecting post to one path and differ only in the "type" they send. A missing
// group or invitation goes to onNotFound, other errors go to the failure callback.
TEST_F(ChatApiTest, AnswersToAnInvitation)
{
    struct Case
    {
        const char *name;
        bool accept;
        bool invited;
        // When false, the id belongs to no group, and invited has no effect because there is no
        // group to hold the invitation.
        bool known;
        std::optional<Fault> fault;
        QString expected;
        // The message type the members get, or nullptr for a row that fails and so tells nobody.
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
        { "other failure of a rejection", false, true, true, Fault::logical(40000),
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
            await(ChatHttpAPI::acceptInvite(id, outcome.failure(), outcome.done(),
                                            { .onNotFound = outcome.event("notFound") }));
        else
            await(ChatHttpAPI::rejectInvite(id, outcome.failure(), outcome.done(),
                                            { .onNotFound = outcome.event("notFound") }));
        // Exactly one entry: a call answered with "notFound" must not report a failure or a
        // success as well.
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        // Checked before the early continue because the request goes out in the failing rows too.
        // Accepting for a group "g" sends {"receiver":"g","type":"CHAT_INVITE_ACCEPT"}.
        EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/accept")),
                  QByteArray(R"({"receiver":")") + id.toUtf8() + R"(","type":")"
                      + (c.accept ? "CHAT_INVITE_ACCEPT" : "CHAT_INVITE_REJECT") + "\"}");
        if (!c.toldMembers)
            continue;
        EXPECT_FALSE(chat(id)->isInvited(kDave));
        // Either answer uses up the invitation, but only accepting makes Dave a member.
        EXPECT_EQ(chat(id)->isMember(kDave), c.accept);
        for (const QString &member : { kServerId, kBob, kCarol }) {
            EXPECT_EQ(contentOf(member, c.toldMembers), (Json { { "followers", { "server-4" } } }));
            gateway.model().removeMessages(member, { idOf(queued(member, c.toldMembers)[0]) });
        }
        // Dave is told nothing about his own answer. His invitation was put into the model
        // directly, so no CHAT_INVITE waits here either.
        EXPECT_TRUE(gateway.model().pendingMessages(kDave).isEmpty());
    }
}

TEST_F(ChatApiTest, AddGroupMembersInvitesEachOnce)
{
    const QString id = group();
    // The second round repeats the first exactly, to show which effects happen again and which do
    // not.
    for (int round = 0; round < 2; ++round) {
        await(ChatHttpAPI::addGroupMembers(id, { { kDave, "dave's copy" } }, calls.failure(),
                                           calls.done()));
    }
    EXPECT_EQ(calls.log, (QStringList { "success", "success" }));
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/invite")),
              QByteArray(R"({"chatId":")") + id.toUtf8()
                  + R"(","users":{"server-4":"dave's copy"}})");
    EXPECT_EQ(chat(id)->invites, QStringList { kDave }) << "invited once";
    const QList<Json> invitations = queued(kDave, "CHAT_INVITE");
    ASSERT_EQ(invitations.size(), 2) << "a repeated invitation carries the key again";
    // Index 1 is the message of the second round; it names the inviter and carries the copy of the
    // key meant for Dave.
    EXPECT_EQ(Json::parse(invitations[1]["content"].get<std::string>()),
              (Json { { "serverId", "server-1" }, { "key", "dave's copy" } }));
    EXPECT_EQ(contentOf(kBob, "CHAT_ADD_USER"),
              (Json { { "leader", "server-1" }, { "followers", { "server-4" } } }))
        << "the members are told once";
}

// Walks one group from creation to its first message, switching accounts on the same gateway. The
// order matters: each fetch expects exactly one waiting message, which the step before it
// produced.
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
    // The invitation is all that waits for Dave, and its sender is the group, not the account that
    // created it.
    ASSERT_EQ(offline->size(), 1);
    const ServerMessage invitation = offline->at(0);
    EXPECT_EQ(invitation.type, ServerMessageType::CHAT_INVITE);
    EXPECT_EQ(invitation.sender, id);
    EXPECT_EQ(json::parse(*invitation.content)["key"], "dave's");

    std::optional<ChatDO> before;
    // Dave may read the group while he is only invited. Here the success callback comes before the
    // failure callback, the other way round than in acceptInvite.
    await(ChatHttpAPI::getInfo(id, calls.value(&before), calls.failure()));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->alias, QStringLiteral("Book club"));
    EXPECT_EQ(before->admin, kServerId);
    // Both accounts were passed to createChat with a key, but only the creator is a member at
    // once.
    EXPECT_EQ(before->members, QStringList { kServerId });
    EXPECT_EQ(before->invites, QStringList { kDave });

    // Takes the invitation out of Dave's waiting messages; otherwise his later fetch would return
    // it beside the chat message and the expected size of 1 would not hold.
    await(MessageHttpAPI::sendReceiveMessagesConfirmation({ invitation.id }, {}, calls.failure(),
                                                          calls.done()));
    await(ChatHttpAPI::acceptInvite(id, calls.failure(), calls.done(),
                                    { .onNotFound = calls.event("notFound") }));
    std::optional<ChatDO> after;
    await(ChatHttpAPI::getInfo(id, calls.value(&after), calls.failure()));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->members, (QStringList { kServerId, kDave }));
    EXPECT_TRUE(after->invites.isEmpty());

    actAs(nullptr);
    std::optional<QList<ServerMessage>> ownerSees;
    await(MessageHttpAPI::fetchOfflineMessages(calls.failure(), calls.value(&ownerSees)));
    // Creating the group and inviting Dave left nothing in the owner's own inbox; only the joining
    // did.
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
    // Dave's own joining is not reported to him, so the greeting is the only message.
    ASSERT_TRUE(daveSees && daveSees->size() == 1);
    EXPECT_EQ(daveSees->at(0).type, ServerMessageType::CHAT_MESSAGE);
    EXPECT_EQ(daveSees->at(0).metadata["sender"], "server-1");
    // The steps above share one log, so this single check covers the failure callbacks of them all
    // and prints the log if one of them ran.
    EXPECT_FALSE(calls.log.join(QLatin1Char(',')).contains(QStringLiteral("failure")))
        << calls.log.join(QLatin1Char(',')).toStdString();
}

} // namespace
} // namespace vx::test
