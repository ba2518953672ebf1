// ChatHttpAPI over the gateway's group chat service: the group itself, complaints and group
// messages.
#include "chat_api_fixture.h"

#include "http/user_http_api.h"
#include "model/wire/chats.h"
#include "utils/clock.h"

namespace vx::test {
namespace {

// The id map given to createChat names the creator too, so the test separates the two roles: the
// creator becomes a member at once and the other account gets an invitation. Both passes run
// against the same gateway, which is why each one clears what it would otherwise leave to the
// next.
TEST_F(ChatApiTest, CreateChatInvitesTheOtherMembers)
{
    for (const bool withAvatar : { false, true }) {
        SCOPED_TRACE(withAvatar ? "with avatar" : "without avatar");
        // The check for exactly one POST counts logged requests, so the second pass would see two
        // without this.
        gateway.clearLog();
        // Each value is that account's copy of the group key. The owner's entry comes first, in
        // the order in which the JSON text below expects it.
        const OrderedMap<QString> members { { kServerId, "own copy" }, { kBob, "bob's copy" } };
        const std::optional<QByteArray> avatar
            = withAvatar ? std::optional<QByteArray>("PNGDATA") : std::nullopt;
        const Json answer = await(ChatHttpAPI::createChat(QStringLiteral("Team"), avatar, members));

        const auto sent = gateway.requests("POST", QStringLiteral("/api/server/chat"));
        ASSERT_EQ(sent.size(), 1);
        const auto parts = sent[0].parts();
        ASSERT_EQ(parts.size(), withAvatar ? 2 : 1);
        EXPECT_EQ(parts[0].name, QStringLiteral("chat"));
        // Compared byte for byte, so field order and spelling are part of the contract, and
        // "meesagesttl" has to be sent as null even though the caller never mentions it.
        EXPECT_EQ(parts[0].data,
                  QByteArray(R"({"alias":"Team","members":{"server-1":"own copy",)"
                             R"("server-2":"bob's copy"},"meesagesttl":null})"));
        if (withAvatar) {
            EXPECT_EQ(parts[1].name, QStringLiteral("avatar"));
            EXPECT_EQ(parts[1].fileName, QStringLiteral("avatar"));
            EXPECT_EQ(parts[1].data, QByteArray("PNGDATA"));
        }

        const QString id = QString::fromStdString(answer["id"].get<std::string>());
        // Looks into the gateway's model rather than the answer, to show that the group was stored
        // and not just echoed.
        const ChatsModel::Chat *created = chat(id);
        ASSERT_TRUE(created);
        EXPECT_EQ(answer["alias"], "Team");
        EXPECT_EQ(answer["admin"], "server-1");
        // For server-1 and server-2 in the request this gives members [server-1] and invites
        // [server-2]: being named in the map does not make Bob a member.
        EXPECT_EQ(created->members, QStringList { kServerId });
        EXPECT_EQ(created->invites, QStringList { kBob });
        if (withAvatar) {
            ASSERT_TRUE(answer["avatarRefId"].is_string());
            const QString avatarId
                = QString::fromStdString(answer["avatarRefId"].get<std::string>());
            // Fetches the picture by the id from the answer, so a reference that leads nowhere
            // would fail here.
            EXPECT_EQ(await(UserHttpAPI::getAvatar(avatarId)), QByteArray("PNGDATA"))
                << "group pictures are served like those of accounts";
        } else {
            EXPECT_TRUE(answer["avatarRefId"].is_null());
        }

        const QList<Json> invitations = queued(kBob, "CHAT_INVITE");
        ASSERT_EQ(invitations.size(), 1);
        EXPECT_EQ(invitations[0]["sender"], id.toStdString()) << "from the group";
        // The content field holds JSON as a string and needs a second parse. Bob receives just his
        // own copy of the key along with the id of the account that invited him.
        EXPECT_EQ(Json::parse(invitations[0]["content"].get<std::string>()),
                  (Json { { "serverId", "server-1" }, { "key", "bob's copy" } }));
        EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());
        // Taken off Bob's queue so that the next pass again finds a single invitation.
        gateway.model().removeMessages(kBob, { idOf(invitations[0]) });
    }
}

// Read access follows the actor's relation to the group: members and invitees get the data, others
// are refused. Unknown groups and refusals have their own handlers here, and any other error falls
// through to the failure callback.
TEST_F(ChatApiTest, GetInfoRoutesEachAnswer)
{
    const QString id = group();
    chat(id)->moderators << kBob;
    chat(id)->invites << kDave;
    const QString outsider = QStringLiteral("server-5");
    // Dave is an invitee in this test, so a fifth account plays the outsider. The table keeps a
    // raw pointer to this client, which therefore has to outlive the loop.
    auto eve = signIn(outsider, QStringLiteral("user-5"));
    struct Case
    {
        const char *name;
        // Null stands for the fixture's own account, the owner of the group.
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
        // Set for each row, null included, so that the "unknown group" row does not still run as
        // the outsider before it.
        actAs(c.actor);
        // The fault is registered under the route's pattern, with "{id}" left literal, not under
        // the path of this group.
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server/chat/{id}"), *c.fault);
        // A fresh log per row. Comparing the whole list then also proves that exactly one callback
        // ran, not merely that the expected one was among them.
        Calls outcome;
        std::optional<ChatDO> info;
        await(ChatHttpAPI::getInfo(c.chatId, outcome.value(&info), outcome.failure(),
                                   { .onNotFound = outcome.event("notFound"),
                                     .onForbidden = outcome.event("forbidden") }));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        if (c.expected == QLatin1String("success")) {
            ASSERT_TRUE(info);
            EXPECT_EQ(info->serverId, id);
            EXPECT_EQ(info->alias, QStringLiteral("Team"));
            EXPECT_EQ(info->admin, kServerId);
            // The owner comes first because creating the group adds it; Bob and Carol follow in
            // the order group() appends them.
            EXPECT_EQ(info->members, (QStringList { kServerId, kBob, kCarol }));
            EXPECT_EQ(info->moderators, QStringList { kBob });
            EXPECT_EQ(info->invites, QStringList { kDave });
            EXPECT_TRUE(info->createDate);
        }
    }
}

TEST_F(ChatApiTest, IdsInPathsAreOneEncodedSegment)
{
    // Unescaped, this id would break up into the segments "a" and "b" and a query "c", and the
    // request would reach another route.
    const QString id = QStringLiteral("a/b?c");
    // requests() is called without a filter below, so anything logged during the sign-ins would
    // count towards the two expected requests.
    gateway.clearLog();
    std::optional<ChatDO> info;
    await(ChatHttpAPI::getInfo(
        id, calls.value(&info), calls.failure(),
        { .onNotFound = calls.event("notFound"), .onForbidden = calls.event("forbidden") }));
    await(ChatHttpAPI::deleteChat(id, calls.failure(), calls.done(),
                                  { .onNotFound = calls.event("notFound") }));
    EXPECT_EQ(calls.log, (QStringList { "notFound", "notFound" })) << "the gateway's own 40400";
    const auto sent = gateway.requests();
    ASSERT_EQ(sent.size(), 2);
    for (const GatewayRequest &request : sent) {
        // The raw path shows that "/" and "?" were escaped as %2F and %3F; the last decoded
        // segment shows that the gateway gets the original id back.
        EXPECT_EQ(request.rawPath, QByteArray("/api/server/chat/a%2Fb%3Fc"));
        EXPECT_EQ(request.segments.last(), id);
    }
}

// Covers both ways to change a group, a set of changes and a whole row, and follows each change
// from the multipart request through the answer to the messages the other members receive.
TEST_F(ChatApiTest, ChangesTravelAsTheRequestForm)
{
    struct Case
    {
        const char *name;
        // A function rather than a finished task, because the group's id does not exist until the
        // loop has created the group.
        std::function<QCoro::Task<Json>(const QString &id)> call;
        Json form; // without "id"
        std::optional<QByteArray> avatar;
        // Null where the message includes the new avatar's id, which is not known until the answer
        // arrives; the loop fills it in then.
        Json toldMembers;
    };
    const Case cases[] = {
        { "owner only",
          [](const QString &id) {
              // One field is set, so the form is just the id and "admin". Members are additionally
              // told who made the change, as "initiator".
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
              // The picture's bytes go into a file part of their own and must not show up in the
              // form.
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
        // A new group per row, so that a change such as handing the group to Bob cannot influence
        // the rows after it.
        const QString id = group();
        const Json answer = await(c.call(id));

        const auto sent = gateway.requests("PUT", QStringLiteral("/api/server/chat"));
        ASSERT_EQ(sent.size(), 1);
        const auto parts = sent[0].parts();
        ASSERT_EQ(parts.size(), c.avatar ? 2 : 1) << "a file part only with an avatar";
        EXPECT_EQ(parts[0].name, QStringLiteral("request"));
        // The id plus the row's own fields make up the complete form. An unset field sent as null
        // would break the equality.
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
            // contentOf() expects a single message of the type, so this one has to go before the
            // next row sends another.
            gateway.model().removeMessages(member,
                                           { idOf(queued(member, "UPDATE_CHAT_OPTIONS")[0]) });
        }
    }
}

// Unlike the other changes, this request has no form or JSON: the body is the group's id as plain
// UTF-8. The stored picture disappears together with the group's reference to it.
TEST_F(ChatApiTest, DeleteChatAvatarSendsTheBareId)
{
    const QString id = group();
    // Put straight into the model, so that the avatar request under test does not depend on an
    // upload.
    const QString old = gateway.model().storeAvatar("PNG");
    chat(id)->avatarRefId = old;
    await(ChatHttpAPI::deleteChatAvatar(id));
    EXPECT_FALSE(gateway.model().avatar(old));
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/avatar")), id.toUtf8());
    EXPECT_FALSE(chat(id)->avatarRefId);
    EXPECT_EQ(contentOf(kBob, "UPDATE_CHAT_OPTIONS"), (Json { { "avatarRefId", "" } }));
}

// deleteChat is given a handler for unknown groups but none for refusals, so a member who is not
// the owner ends in the failure callback with ForbiddenException, where getInfo above has a
// separate handler.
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
        // The owner's row destroys its group, so rows that need one get their own. group() writes
        // to the model directly, which makes it independent of the acting account.
        const QString id = c.known ? group() : QStringLiteral("no-such-group");
        // Adds an invitee, to check that open invitations are told about the deletion as well as
        // members.
        if (c.known)
            chat(id)->invites << kDave;
        if (c.fault)
            gateway.fail("DELETE", QStringLiteral("/api/server/chat/{id}"), *c.fault);
        actAs(c.actor);
        Calls outcome;
        await(ChatHttpAPI::deleteChat(id, outcome.failure(), outcome.done(),
                                      { .onNotFound = outcome.event("notFound") }));
        EXPECT_EQ(outcome.log, QStringList { c.expected });
        if (c.expected == QLatin1String("success")) {
            EXPECT_FALSE(chat(id));
            for (const QString &account : { kBob, kCarol, kDave })
                EXPECT_EQ(queued(account, "CHAT_DELETE").size(), 1) << account.toStdString();
        } else if (c.known) {
            // A refused or failed deletion must leave the group in place.
            EXPECT_TRUE(chat(id));
        }
    }
}

// An unknown id is swallowed: neither the failure nor the success callback runs, so a caller
// cannot rely on one of them to learn that the call has ended. The reported id may be that of a
// group or of an account.
TEST_F(ChatApiTest, ReportChatRoutesEachAnswer)
{
    const QString id = group();
    struct Case
    {
        const char *name;
        QString chatId;
        std::optional<Fault> fault;
        // A list, since the unknown id expects an empty log.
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
        // Checked for each row, which shows that the request goes out in the same form even when
        // the outcome is silence or a failure.
        EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/complaint/chat")),
                  json::toText(ChatReportRequest { c.chatId, QStringLiteral("spam") }).toUtf8())
            << "the mapper's text";
    }
    // Four reports were sent but two are recorded, the group's and then the person's; the unknown
    // id and the injected failure leave no trace.
    const auto &complaints = gateway.model().chats().complaints();
    ASSERT_EQ(complaints.size(), 2);
    EXPECT_EQ(complaints[0].chatId, id);
    EXPECT_EQ(complaints[0].reporter, kServerId);
    EXPECT_EQ(complaints[1].reason, QStringLiteral("spam"));
}

// Follows one message through sending, editing and deleting. The id from the first answer ties the
// three steps together.
TEST_F(ChatApiTest, GroupMessagesReachEveryOtherMember)
{
    const QString id = group();
    CreateMessageRequest request;
    request.pendingId = QStringLiteral("p1");
    request.content = QStringLiteral("encrypted with the group key");
    // Sent as a JSON string, yet it reaches the members as an object to which the gateway has
    // added the writer.
    request.metadata = QStringLiteral(R"({"client-version":"3.2.1"})");
    std::optional<QList<CreateMessageResponse>> answers;
    await(
        ChatHttpAPI::sendChatMessage({ { id, request } }, calls.failure(), calls.value(&answers)));
    // Stops the test if sending failed, because the answer read below would then be empty.
    ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
    ASSERT_EQ(answers->size(), 1);
    EXPECT_EQ(answers->at(0).pendingId, QStringLiteral("p1"));
    // Both members' copies carry this one id, so a single edit or delete request addresses them
    // all.
    const QString messageId = *answers->at(0).getId();
    for (const QString &member : { kBob, kCarol }) {
        SCOPED_TRACE(member.toStdString());
        const QList<Json> messages = queued(member, "CHAT_MESSAGE");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0]["id"], messageId.toStdString());
        // The group is the sender of the copy; the account that wrote it appears in the metadata
        // as "sender": "server-1".
        EXPECT_EQ(messages[0]["sender"], id.toStdString());
        EXPECT_EQ(messages[0]["content"], "encrypted with the group key");
        EXPECT_EQ(messages[0]["metadata"],
                  (Json { { "client-version", "3.2.1" }, { "sender", "server-1" } }));
    }
    EXPECT_TRUE(gateway.model().pendingMessages(kServerId).isEmpty());

    await(ChatHttpAPI::editMessage(QStringLiteral("new"), messageId, calls.failure(), calls.done(),
                                   id));
    await(ChatHttpAPI::deleteMessages(id, { messageId }, calls.failure(), calls.done()));
    // The same log has been collecting since the send, hence three entries for three calls.
    EXPECT_EQ(calls.log, (QStringList { "success", "success", "success" }));
    // The clock is read again here, after the request, so the match relies on it showing the same
    // millisecond as at sending. editMessage takes no metadata argument: the client itself builds
    // the id and version, as a JSON string whose quotes are escaped inside the outer JSON.
    EXPECT_EQ(lastBody("POST", QStringLiteral("/api/server/chat/message")),
              QByteArray(R"({"receiver":")") + id.toUtf8() + R"(","content":"new","userTime":)"
                  + QByteArray::number(Clock::instance().nowMs())
                  + R"(,"type":"CHAT_MESSAGE_EDIT","metadata":"{\"id\":\")" + messageId.toUtf8()
                  + R"(\",\"client-version\":\"3.2.1\"}"})");
    EXPECT_EQ(lastBody("DELETE", QStringLiteral("/api/server/chat/message")),
              QByteArray(R"({"parentIds":[")") + messageId.toUtf8() + R"("],"chatId":")"
                  + id.toUtf8() + "\"}");
    const QList<Json> edits = queued(kBob, "CHAT_MESSAGE_EDIT");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0]["content"], "new");
    // The metadata names the message being replaced; that is how a recipient finds the one to
    // change.
    EXPECT_EQ(edits[0]["metadata"]["id"], messageId.toStdString());
    // The content is an array of ids, here with one element.
    EXPECT_EQ(contentOf(kCarol, "CHAT_MESSAGE_DELETE"), (Json { messageId.toStdString() }));
}

// Dave is not in the group, so each group operation is refused; an unknown group is reported as
// not found even to him. No handlers for particular errors are passed, so everything lands in the
// failure callback.
TEST_F(ChatApiTest, GroupMessageFailuresReachTheFailureCallback)
{
    const QString id = group();
    CreateMessageRequest request;
    request.metadata = QStringLiteral("{}");
    struct Case
    {
        const char *name;
        // Takes the log as an argument, so that the table can be built once while each row still
        // records into its own.
        std::function<QCoro::Task<>(Calls &)> call;
        QString expected;
    };
    const Case cases[] = {
        { "send to an unknown group",
          [&](Calls &c) {
              // The success callback records nothing. A send that wrongly succeeded would leave
              // the log empty and still fail the comparison.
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
              // Dave tries to add himself, which must not work as a way into the group.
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
    // A refusal has to come before delivery: no account in the group may have received anything
    // from the attempts above.
    for (const QString &member : { kServerId, kBob, kCarol })
        EXPECT_TRUE(gateway.model().pendingMessages(member).isEmpty());
}

} // namespace
} // namespace vx::test
