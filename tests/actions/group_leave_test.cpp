/*
 * Runs the actions that leave, delete, refresh and edit a group against a test gateway, then
 * compares three places: the gateway's model, the stored contact and message rows, and the state
 * in the store. group() writes the same group to gateway and store; a test then bends one side, by
 * removing the chat, changing its lists or planting a fault, before it runs the action. Whether
 * the own account is admin, member or neither decides which request is expected.
 */
#include "contact_fixture.h"

#include "actions/groups/group_leave_actions.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QFileInfo>

namespace vx::test {
namespace {

const QString kMember = QStringLiteral("person-2");

class GroupLeaveTest : public ContactActionTest
{
protected:
    void SetUp() override
    {
        ContactActionTest::SetUp();
        gateway.model().addAccount(QStringLiteral("user-2"), kMember);
    }
    // A group on the gateway and in the store, with its stored messages.
    ContactState group(const QString &alias, const QString &admin, QStringList members)
    {
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(admin, alias);
        for (const QString &member : members) {
            if (!chat.members.contains(member))
                chat.members.append(member);
        }
        // The stored list names the admin even when the caller left it out: admin person-2 with
        // members { kServerId } is stored as person-2 followed by the own id.
        if (!members.contains(admin))
            members.prepend(admin);
        // members starts as an empty array, not null, and is filled through addArrayItemsToInfo()
        // below. moderators holds the own id whatever the membership, so that the leave test can
        // see it vanish from there too.
        const Json info { { "admin", admin.toStdString() },
                          { "members", Json(std::vector<std::string>()) },
                          { "moderators", Json::array({ kServerId.toStdString() }) } };
        ContactDO row = contactRow(chat.id, ContactType::GROUP, Json::object(), info);
        QStringList withOwn = members;
        row.addArrayItemsToInfo(QStringLiteral("members"), withOwn);
        // The one message a group starts with. Its id is built from the chat id, so groups made in
        // a loop do not share a message id; the counts of messagesOf() start from this 1.
        storedMessage(chat.id + QStringLiteral("-m"), chat.id, kMember, 1000);
        return storeContact(row);
    }
    int messagesOf(const QString &chatId)
    {
        int count = 0;
        for (const MessageDO &m : storedMessages())
            count += m.chatId == chatId ? 1 : 0;
        return count;
    }
};

TEST_F(GroupLeaveTest, LeavingKeepsTheHistoryAsAnArchivedGroupOrDropsIt)
{
    const struct
    {
        const char *name;
        bool saveHistory;
        bool member;
    } cases[] = { { "member, keep history", true, true },
                  { "member, drop history", false, true },
                  // No longer a member: no request, the local part all the same.
                  { "former member, keep history", true, false },
                  { "former member, drop history", false, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // kMember is the admin here, so the own account leaves a group it does not own. For a
        // former member the own id is missing from the gateway's list and from the stored one.
        QStringList members { kMember };
        if (c.member)
            members.append(kServerId);
        const ContactState g = group(QString::fromLatin1(c.name), kMember, members);
        gateway.clearLog();
        const BoolCompleter done;
        run(LeaveGroupAction({ .group = g, .saveHistory = c.saveHistory, .completer = done }));
        EXPECT_EQ(done.value(), true);
        EXPECT_EQ(gateway.count("DELETE", QStringLiteral("/api/server/chat/member")),
                  c.member ? 1 : 0);
        if (c.member) {
            EXPECT_FALSE(gateway.model().chats().chat(g.serverId)->isMember(kServerId));
        }
        if (c.saveHistory) {
            const ContactDO stored = row(g.serverId).value();
            EXPECT_EQ(stored.type, QStringLiteral("GROUP_ARCHIVED"));
            // Searching the dumped text finds the id whatever shape the entries have. It would
            // also match a longer id that contains the own one.
            EXPECT_FALSE(
                QString::fromStdString(stored.getInfo()["members"].dump()).contains(kServerId));
            EXPECT_FALSE(
                QString::fromStdString(stored.getInfo()["moderators"].dump()).contains(kServerId));
            const ContactState shown = stateOf(g.serverId).value();
            EXPECT_EQ(shown.type, ContactType::GROUP_ARCHIVED);
            EXPECT_EQ(shown.lastMsg->content, QStringLiteral("You left the chat"));
            // One message from group() plus the notice that the own account has left makes 2.
            EXPECT_EQ(messagesOf(g.serverId), 2);
        } else {
            EXPECT_FALSE(row(g.serverId));
            EXPECT_FALSE(stateOf(g.serverId));
            EXPECT_EQ(messagesOf(g.serverId), 0);
        }
    }
}

TEST_F(GroupLeaveTest, ARefusedLeaveReportsNoAndRemovesOnlyWithoutHistory)
{
    // Fault and history flag decide together. A 40000 without history still removes the group
    // locally, a 40400 with history leaves it in place, and a 40300 without history leaves it too
    // but shows one toast.
    const struct
    {
        const char *name;
        Fault fault;
        bool saveHistory;
        bool removed;
        int toasts;
    } cases[] = { { "bad request, drop history", Fault::logical(40000), false, true, 0 },
                  { "not found, keep history", Fault::logical(40400), true, false, 0 },
                  { "another failure", Fault::logical(40300), false, false, 1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices->toasts.clear();
        const ContactState g = group(QString::fromLatin1(c.name), kMember, { kMember, kServerId });
        gateway.fail("DELETE", QStringLiteral("/api/server/chat/member"), c.fault);
        const BoolCompleter done;
        run(LeaveGroupAction({ .group = g, .saveHistory = c.saveHistory, .completer = done }));
        // Without history the removal reports first.
        EXPECT_EQ(done.value(), c.removed);
        EXPECT_EQ(row(g.serverId).has_value(), !c.removed);
        if (!c.removed) {
            // The kept row has to stay a GROUP; GROUP_ARCHIVED would mean the group was closed
            // locally although the leave was refused.
            EXPECT_EQ(row(g.serverId)->type, QStringLiteral("GROUP"));
        }
        EXPECT_EQ(notices->toasts.size(), c.toasts);
    }
}

TEST_F(GroupLeaveTest, LeavingSeveralGroupsDeletesTheOwnedOneAndLeavesTheOthersInOrder)
{
    // The admin decides the way out: groups owned by kMember are left, the one owned by the own
    // account is deleted. It stands in the middle, so requests sorted by kind would break the
    // expected order.
    const ContactState first = group(QStringLiteral("first"), kMember, { kServerId });
    const ContactState owned = group(QStringLiteral("owned"), kServerId, { kMember });
    const ContactState third = group(QStringLiteral("third"), kMember, { kServerId });
    // Selects the owned group and puts a conversation page on the navigator, so that the run has a
    // selection to clear and a page to leave.
    store->dispatch(SelectContactReducer({ .contact = owned }));
    navigators->nestedNavigator.pushNamed(QStringLiteral("/conversation"));
    gateway.clearLog();
    const BoolCompleter done;
    run(LeaveGroupsAction({ .groups = { first, owned, third }, .completer = done }));
    QStringList calls;
    for (const GatewayRequest &request : gateway.requests()) {
        if (request.method == "DELETE")
            calls.append(request.path());
    }
    // Leaving uses one path without the chat id, so the first and third entries look the same; the
    // list proves the place of the deletion between them.
    EXPECT_EQ(calls,
              (QStringList { QStringLiteral("/api/server/chat/member"),
                             QStringLiteral("/api/server/chat/") + owned.serverId,
                             QStringLiteral("/api/server/chat/member") }));
    EXPECT_FALSE(gateway.model().chats().chat(owned.serverId));
    for (const ContactState &g : { first, owned, third })
        EXPECT_FALSE(stateOf(g.serverId)) << g.alias.toStdString();
    EXPECT_EQ(done.value(), true);
    EXPECT_FALSE(store->state().contactList.selectedContact);
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->nestedNavigator),
              QStringList { QStringLiteral("/idleScreen") });
}

TEST_F(GroupLeaveTest, DeletingAGroupTheServiceNoLongerKnowsRemovesItLikeASuccessfulDeletion)
{
    // The completer's answer, the row, the state and the messages follow removed. A toast is
    // expected for the open group and for a failure; an unknown group that is not open vanishes
    // without one.
    const struct
    {
        const char *name;
        bool known;
        bool open;
        std::optional<Fault> fault;
        bool removed;
        QStringList toasts;
    } cases[] = {
        { "deleted on the service", true, false, std::nullopt, true, {} },
        { "unknown to the service", false, false, std::nullopt, true, {} },
        { "the open group",
          true,
          true,
          std::nullopt,
          true,
          { QStringLiteral("Chat has been deleted") } },
        { "a failure",
          true,
          false,
          Fault::logical(40300),
          false,
          { QStringLiteral("No connection to server") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices->toasts.clear();
        const ContactState g = group(QString::fromLatin1(c.name), kServerId, { kMember });
        // Takes the chat away from the gateway alone. Its row, state and message remain on this
        // side, so the action still has something to remove.
        if (!c.known)
            gateway.model().chats().remove(g.serverId);
        if (c.open)
            store->dispatch(SelectContactReducer({ .contact = g }));
        if (c.fault)
            gateway.fail("DELETE", QStringLiteral("/api/server/chat/{id}"), *c.fault);
        const BoolCompleter done;
        run(DeleteGroupAction({ .group = g, .completer = done }));
        EXPECT_EQ(done.value(), c.removed);
        EXPECT_EQ(row(g.serverId).has_value(), !c.removed);
        EXPECT_EQ(stateOf(g.serverId).has_value(), !c.removed);
        EXPECT_EQ(messagesOf(g.serverId), c.removed ? 0 : 1);
        EXPECT_EQ(notices->toasts, c.toasts);
        if (c.open) {
            EXPECT_FALSE(store->state().contactList.selectedContact);
        }
    }
}

TEST_F(GroupLeaveTest, ARefreshKeepsAnIdBothMemberAndInvitedOnlyAmongTheMembers)
{
    const ContactState g = group(QStringLiteral("refresh"), kMember, { kServerId });
    gateway::ChatsModel::Chat *chat = gateway.model().chats().chat(g.serverId);
    // kMember is the admin and thus already a member, while person-9 is merely invited. The
    // refresh has to drop the first: { person-2, person-9 } becomes [ person-9 ].
    chat->invites = { kMember, QStringLiteral("person-9") };
    // The stored row still has the own id as moderator from group(). Afterwards it holds kMember
    // alone, so the service's list replaces the stored one instead of being merged into it.
    chat->moderators = { kMember };
    chat->avatarRefId = QStringLiteral("avatar-7");
    std::optional<ContactState> refreshed;
    run(UpdateGroupInfoAction({ .groupId = g.serverId, .onSuccess = [&](ContactState s) {
                                   refreshed = s;
                               } }));
    ASSERT_TRUE(refreshed);
    // Taken after the successful refresh, this copy is also what the failing refreshes below are
    // compared with.
    const Json info = row(g.serverId)->getInfo();
    EXPECT_EQ(info["invites"], Json::array({ "person-9" }));
    EXPECT_EQ(info["moderators"], Json::array({ kMember.toStdString() }));
    EXPECT_EQ(info["avatarId"], "avatar-7");
    EXPECT_EQ(stateOf(g.serverId)->getInfoOrDefault("invites"), Json::array({ "person-9" }));

    // Unknown or hidden: nothing changes and no callback runs; a failure reaches onFailure.
    const struct
    {
        const char *name;
        Fault fault;
        int failures;
    } cases[] = { { "not found", Fault::logical(40400), 0 },
                  { "forbidden", Fault::logical(40300), 0 },
                  { "refused", Fault::logical(40000), 1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        bool succeeded = false;
        gateway.fail("GET", QStringLiteral("/api/server/chat/{id}"), c.fault);
        run(UpdateGroupInfoAction({ .groupId = g.serverId,
                                    .onSuccess = [&](ContactState) { succeeded = true; },
                                    .onFailure =
                                        [&] {
                                            ++failures;
                                        } }));
        // Cleared before the next case, so that its GET meets no fault but its own.
        gateway.clearFaults();
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(row(g.serverId)->getInfo(), info);
    }
}

TEST_F(GroupLeaveTest, RemovingTheGroupPictureDeletesItsCachedFileAndAvatarId)
{
    const ContactState g = group(QStringLiteral("picture"), kServerId, { kMember });
    // group() stores no avatarId, so the row gets one here, and the file below is written under
    // the same id. Both have to exist first, or the checks for their removal would prove nothing.
    ContactDO stored = row(g.serverId).value();
    stored.setInfoItem(QStringLiteral("avatarId"), "avatar-9");
    storeContact(stored);
    writeAvatarFile(QStringLiteral("avatar-9"), "jpeg");
    bool called = false;
    run(DeleteAvatarAction({ .groupId = g.serverId, .callback = [&] {
                                called = true;
                            } }));
    EXPECT_TRUE(called);
    EXPECT_FALSE(QFileInfo::exists(avatarPath(QStringLiteral("avatar-9"))));
    EXPECT_TRUE(row(g.serverId)->getInfo()["avatarId"].is_null());
    EXPECT_TRUE(stateOf(g.serverId)->getInfoOrDefault("avatarId").is_null());
}

TEST_F(GroupLeaveTest, ARenameWithoutPictureCallsBackWithoutAvatarId)
{
    const ContactState g = group(QStringLiteral("name"), kServerId, { kMember });
    const struct
    {
        const char *name;
        std::optional<QByteArray> avatar;
        bool withId;
    } cases[]
        = { { "rename only", std::nullopt, false }, { "new picture", QByteArray("jpeg"), true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatDO chat;
        chat.serverId = g.serverId;
        chat.alias = QStringLiteral("renamed");
        chat.avatar = c.avatar;
        // The outer optional tells whether the callback ran, the inner one what it was given. A
        // rename alone ends as an outer value holding an empty inner one, which a single optional
        // could not tell from no call.
        std::optional<std::optional<QString>> given;
        run(UpdateGroupAction({ .chat = chat, .callback = [&](std::optional<QString> id) {
                                   given = id;
                               } }));
        ASSERT_TRUE(given);
        EXPECT_EQ(given->has_value(), c.withId);
        EXPECT_EQ(gateway.model().chats().chat(g.serverId)->alias, QStringLiteral("renamed"));
    }
}

} // namespace
} // namespace vx::test
