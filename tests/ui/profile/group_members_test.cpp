/*
 * Checks the plain functions beneath the group profile: which role an id has, in what order
 * members are listed, what a member's menu offers, what is saved on leaving and which rows show.
 * They take values and return values, so most tests are tables run through one loop, with no store
 * or navigator. The last test fills the bundle of group actions with a recorder in place of a
 * dispatcher and reads back the actions that were sent.
 */
#include "group_fixture.h"
#include "ui/connectors/group_profile_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/dialogs/wheel_picker.h"
#include "utils/async_event.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <any>

namespace vx {

using test::groupWith;
using test::kMe;
using test::personNamed;

namespace {

// Keeps every action it is handed.
struct Recorder
{
    // Held by shared pointer so that copies of a Recorder append to the same list, and so that the
    // const call operators below can still add to it.
    std::shared_ptr<QList<std::any>> sent = std::make_shared<QList<std::any>>();
    template<typename A> void operator()(A a) const { sent->append(std::any(std::move(a))); }
    template<typename A> QCoro::Task<> wait(A a) const
    {
        // The action is recorded before the task is returned, and that task has nothing to wait
        // for, so an awaiting caller goes on without an event loop.
        sent->append(std::any(std::move(a)));
        return done();
    }
    static QCoro::Task<> done() { co_return; }
};

} // namespace

// The roles are tried in the order owner, moderator, invited, member. "own" is both admin and
// member and comes out as owner; "inv2" is member and invited and comes out as invited.
TEST(GroupMembers, TheRoleComesFromTheInfoFirstMatchWinning)
{
    // Several ids sit in two lists on purpose: an id found in one list alone would not show which
    // list is asked first.
    const ContactState g = groupWith("own", { "mod", "both" }, { "own", "mod", "m", "inv2" },
                                     { "inv", "both", "inv2" });
    struct Case
    {
        const char *id;
        // Selects between a role and its UNKNOWN_ counterpart; the lookup in the lists is the same
        // for both.
        bool known;
        MemberType status;
    };
    const Case cases[] = {
        { "own", true, MemberType::OWNER },
        { "mod", true, MemberType::MODERATOR },
        // Moderator and invited: the moderator wins.
        { "both", true, MemberType::MODERATOR },
        { "m", true, MemberType::MEMBER },
        // Listed among members and invites: invited.
        { "inv2", true, MemberType::INVITED },
        { "inv", true, MemberType::INVITED },
        // In no list: a member all the same.
        { "stale", true, MemberType::MEMBER },
        { "own", false, MemberType::UNKNOWN_OWNER },
        { "mod", false, MemberType::UNKNOWN_MODERATOR },
        { "m", false, MemberType::UNKNOWN_MEMBER },
        { "inv", false, MemberType::UNKNOWN_INVITED },
    };
    for (const Case &c : cases)
        EXPECT_EQ(memberStatusOf(g, QString::fromLatin1(c.id), c.known), c.status) << c.id;
}

TEST(GroupMembers, TheListPutsTheUserFirstThenTheInvitations)
{
    // The user is moved from third place to the front, the other members keep their stored order,
    // and the invitations follow. "b" is member and invited and is listed twice, since duplicates
    // are not dropped here.
    const ContactState g = groupWith("a", {}, { "a", "b", kMe, "c" }, { "d", "b" });
    EXPECT_EQ(groupMemberIds(g, kMe), (QStringList { kMe, "a", "b", "c", "d", "b" }));
    EXPECT_TRUE(isGroupMember(g, kMe));
    // After leaving: the stored order, and no member.
    const ContactState left = groupWith("a", {}, { "a", "b" }, {});
    EXPECT_EQ(groupMemberIds(left, kMe), (QStringList { "a", "b" }));
    EXPECT_FALSE(isGroupMember(left, kMe));
    // With no group there are no members, and nobody belongs to it.
    EXPECT_TRUE(groupMemberIds(std::nullopt, kMe).isEmpty());
    EXPECT_FALSE(isGroupMember(std::nullopt, kMe));

    ContactListState list;
    list = list.withAllContacts(
        { ContactRef(personNamed("b")), ContactRef(personNamed("t", ContactType::TEMPORARY)) });
    // The user counts as known without being in the contact list. "t" is in the list, but as a
    // temporary contact it counts as unknown, just like "x", which is not there.
    EXPECT_TRUE(isKnownContact(kMe, kMe, list));
    EXPECT_TRUE(isKnownContact("b", kMe, list));
    EXPECT_FALSE(isKnownContact("t", kMe, list));
    EXPECT_FALSE(isKnownContact("x", kMe, list));
}

// The menus are compared as lists, so the order of the entries counts as well as their presence.
// An owner may change roles and remove people, a moderator may remove plain members and
// invitations, and a member changes nothing. Someone merely invited is offered no role change,
// even to an owner.
TEST(GroupMembers, TheMenuFollowsBothRoles)
{
    using A = MemberAction;
    using T = MemberType;
    struct Case
    {
        T own;
        T status;
        QList<A> menu;
    };
    const Case cases[] = {
        { T::OWNER,
          T::MODERATOR,
          { A::ChangeOwner, A::RemoveModerator, A::GoToChat, A::Profile, A::RemoveMember } },
        { T::OWNER,
          T::MEMBER,
          { A::ChangeOwner, A::MakeModerator, A::GoToChat, A::Profile, A::RemoveMember } },
        { T::OWNER, T::INVITED, { A::GoToChat, A::Profile, A::RemoveInvite } },
        { T::MODERATOR, T::OWNER, { A::GoToChat, A::Profile } },
        { T::MODERATOR, T::MODERATOR, { A::GoToChat, A::Profile } },
        { T::MODERATOR, T::MEMBER, { A::GoToChat, A::Profile, A::RemoveMember } },
        { T::MODERATOR, T::INVITED, { A::GoToChat, A::Profile, A::RemoveInvite } },
        { T::MEMBER, T::OWNER, { A::GoToChat, A::Profile } },
        { T::MEMBER, T::MODERATOR, { A::GoToChat, A::Profile } },
        { T::MEMBER, T::MEMBER, { A::GoToChat, A::Profile } },
        { T::MEMBER, T::INVITED, { A::GoToChat, A::Profile } },
        // Someone who is no contact: "Add user", never "Go to chat".
        { T::OWNER,
          T::UNKNOWN_MEMBER,
          { A::AddUser, A::ChangeOwner, A::MakeModerator, A::Profile, A::RemoveMember } },
        { T::OWNER,
          T::UNKNOWN_MODERATOR,
          { A::AddUser, A::ChangeOwner, A::RemoveModerator, A::Profile, A::RemoveMember } },
        { T::OWNER, T::UNKNOWN_INVITED, { A::AddUser, A::Profile, A::RemoveInvite } },
        // A moderator cannot remove an unknown moderator, but withdraws any invitation.
        { T::MODERATOR, T::UNKNOWN_MODERATOR, { A::AddUser, A::Profile } },
        { T::MODERATOR, T::UNKNOWN_INVITED, { A::AddUser, A::Profile, A::RemoveInvite } },
        { T::MEMBER, T::UNKNOWN_OWNER, { A::AddUser, A::Profile } },
    };
    for (const Case &c : cases) {
        // The profile has to be editable here, or each menu would come out empty and the roles
        // would not matter. The fields not named keep their defaults.
        const MemberMenuInputs in { .editable = true, .own = c.own, .status = c.status };
        EXPECT_EQ(memberMenu(in), c.menu) << int(c.own) << " " << int(c.status);
    }

    // An owner looking at a known member gets a full menu, so whatever is missing below comes from
    // the one field that was changed.
    const MemberMenuInputs base { .editable = true, .own = T::OWNER, .status = T::MEMBER };
    // Each call changes its own copy of the base, so no check sees the change of an earlier one.
    auto with = [base](auto change) {
        MemberMenuInputs in = base;
        change(in);
        return memberMenu(in);
    };
    // The own row, an uneditable profile, and no own role: no menu at all.
    EXPECT_TRUE(with([](MemberMenuInputs &in) { in.isMe = true; }).isEmpty());
    // The roles alone would give a menu; the flag overrides them.
    EXPECT_TRUE(with([](MemberMenuInputs &in) { in.editable = false; }).isEmpty());
    EXPECT_TRUE(with([](MemberMenuInputs &in) { in.own.reset(); }).isEmpty());
    // A known member whose contact is still an invitation: no "Go to chat".
    EXPECT_FALSE(
        with([](MemberMenuInputs &in) { in.contactIsPending = true; }).contains(A::GoToChat));
    // While one "Add user" runs, no row offers it.
    EXPECT_FALSE(with([](MemberMenuInputs &in) {
                     // The row must be an unknown member, because a known one never offers "Add
                     // user" and the check would pass without isInviting having an effect.
                     in.status = T::UNKNOWN_MEMBER;
                     in.isInviting = true;
                 }).contains(A::AddUser));
}

// Name and picture edits of an owner or moderator go to the server, while a member's stay local.
// The lifetime has a flag of its own, so it can be stored with or without a server update.
TEST(GroupSaving, TheRulesOfLeavingTheProfile)
{
    using T = MemberType;
    const QByteArray oldPic("old"), newPic("new");
    struct Case
    {
        const char *name;
        GroupSaveInputs in;
        GroupSavePlan plan;
    };
    // A case states just what differs from a member's profile with changes, stored as "Team" with
    // the old picture. Without a fifth argument no lifetime is stored, which is not the same as a
    // stored 0.
    const auto in = [&](std::optional<T> own, QString alias, std::optional<QByteArray> avatar,
                        bool deleted = false, std::optional<qint64> stored = std::nullopt,
                        qint64 lifetime = 0) {
        return GroupSaveInputs { .own = own,
                                 .isMember = true,
                                 .hasChanges = true,
                                 .storedAlias = QStringLiteral("Team"),
                                 .alias = alias,
                                 .storedAvatar = oldPic,
                                 .avatar = avatar,
                                 .isDeleted = deleted,
                                 .storedLifetime = stored,
                                 .lifetime = lifetime };
    };
    // A plan carries the alias and picture even when no flag is set, so "nothing to do" still
    // reads alias "Team" and the old picture. A lifetime of 0 is a change when 60 is stored, but
    // not when none is stored. An emptied name falls back to "Team", which equals the stored one,
    // so no update follows.
    const Case cases[] = {
        { "owner renames: sent with the current picture",
          in(T::OWNER, "Crew", oldPic),
          { .updateOnServer = true, .alias = "Crew", .avatar = oldPic } },
        { "moderator's new picture is sent",
          in(T::MODERATOR, "Team", newPic),
          { .updateOnServer = true, .alias = "Team", .avatar = newPic } },
        { "owner removes the picture",
          in(T::OWNER, "Team", std::nullopt, true),
          { .deleteAvatarOnServer = true, .alias = "Team" } },
        { "a member's rename stays local",
          in(T::MEMBER, "Mine", oldPic),
          { .updateLocally = true, .alias = "Mine", .avatar = oldPic } },
        { "an emptied name keeps the stored one",
          in(T::OWNER, "", oldPic),
          { .alias = "Team", .avatar = oldPic } },
        // Mended: the lifetime alone is stored locally and sends no server update.
        { "owner changes only the lifetime",
          in(T::OWNER, "Team", oldPic, false, std::nullopt, 3600),
          { .storeLifetime = true, .alias = "Team", .avatar = oldPic } },
        // Mended: the lifetime is stored at once, whatever the service answers to the rename.
        { "owner renames and changes the lifetime",
          in(T::OWNER, "Crew", oldPic, false, 60, 3600),
          { .updateOnServer = true, .storeLifetime = true, .alias = "Crew", .avatar = oldPic } },
        { "a member's lifetime",
          in(T::MEMBER, "Team", oldPic, false, 60, 0),
          { .updateLocally = true, .storeLifetime = true, .alias = "Team", .avatar = oldPic } },
        { "no stored lifetime and never picked: nothing",
          in(T::OWNER, "Team", oldPic, false, std::nullopt, 0),
          { .alias = "Team", .avatar = oldPic } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(groupSavePlan(c.in), c.plan) << c.name;

    // The new name and picture would be sent for an owner, but without hasChanges a default plan
    // comes back, not even carrying the alias.
    GroupSaveInputs untouched = in(T::OWNER, "Crew", newPic);
    untouched.hasChanges = false;
    EXPECT_EQ(groupSavePlan(untouched), GroupSavePlan {});
    // Membership is checked apart from the role: the owner role alone does not let a former member
    // save.
    GroupSaveInputs formerMember = in(T::OWNER, "Crew", newPic);
    formerMember.isMember = false;
    EXPECT_EQ(groupSavePlan(formerMember), GroupSavePlan {});
}

TEST(GroupProfileRows, TheRowsFollowTheInvitationMembershipAndExpansion)
{
    using namespace profile_rows;
    // Reduces the rows to their ids, so that the comparison covers which rows there are and their
    // order.
    auto names = [](const QList<ProfileRow> &rows) {
        QStringList n;
        for (const ProfileRow &r : rows)
            n.append(r.row);
        return n;
    };
    // An invitation shows just its two answers, although membership and expansion are set too.
    EXPECT_EQ(names(groupProfileRows(true, true, true, false, true)),
              (QStringList { group_rows::kAccept, group_rows::kReject }));
    // Collapsed, the chat settings are gathered behind one row; the next check expands them into
    // their own rows.
    EXPECT_EQ(names(groupProfileRows(false, true, false, false, true)),
              (QStringList { kNotifications, kAllChatSettings }));
    EXPECT_EQ(names(groupProfileRows(false, true, true, true, true)),
              (QStringList { kNotifications, kSetBackground, kDeleteBackground, kLifetime,
                             kClearHistory, group_rows::kLeave }));
    // A former member: no notifications, no clear history, no leave row.
    EXPECT_EQ(names(groupProfileRows(false, false, true, false, false)),
              (QStringList { kSetBackground, kLifetime }));
}

TEST(GroupEditorBundle, EveryMemberDispatchesAndLeaveKeepsTheHistory)
{
    const Recorder recorder;
    const ContactState g = groupWith("a", {}, { "a" }, {});
    const GroupEditorActions bundle = fillGroupEditorActions(recorder, g);
    // Pins the number of members the fill function sets, so the number has to follow when the
    // bundle grows or shrinks.
    EXPECT_EQ(bundle.filledMembers().size(), 13);
    // Leaving without an argument must keep the history, which the first recorded action shows;
    // the second passes false through.
    bundle.leaveGroup();
    bundle.leave(false);
    // Stops the test here if an action is missing, since the at() calls below need both entries.
    ASSERT_EQ(recorder.sent->size(), 2);
    EXPECT_TRUE(std::any_cast<LeaveGroupAction>(recorder.sent->at(0)).saveHistory);
    EXPECT_FALSE(std::any_cast<LeaveGroupAction>(recorder.sent->at(1)).saveHistory);
    bundle.delegateOwner(QStringLiteral("b"));
    // The group id comes from the group the bundle was filled with, the other id from the call.
    // The cast throws if an action of another type was sent.
    const auto delegate = std::any_cast<DelegateOwnerAction>(recorder.sent->at(2));
    EXPECT_EQ(delegate.groupId, QStringLiteral("g"));
    EXPECT_EQ(delegate.serverId, QStringLiteral("b"));
}

} // namespace vx
