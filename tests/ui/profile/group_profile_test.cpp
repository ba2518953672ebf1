/*
 * Runs the group profile through its connector, with a store and a navigator, while the operations
 * it would call are replaced by lambdas that write to one log. A test calls open(), which fills
 * the store, pushes the routes and builds the connector, then acts on the profile or the navigator
 * and compares made(), the calls logged since opening. Callbacks that a real operation would
 * answer later are parked in fields, so the test decides when the answer arrives. Store changes go
 * through replaceGroup() and reach the profile as they would in use.
 */
#include "group_fixture.h"
#include "profile_test_support.h"
#include "ui/connectors/group_profile_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/dialogs/wheel_picker.h"
#include "utils/async_event.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <any>

namespace vx {

using test::groupWith;
using test::kMe;
using test::personNamed;

namespace {

using test::anyRoute;

// A missing picture prints as "none", so a removed one can be told from empty bytes in the log.
QString avatarText(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(*bytes) : QStringLiteral("none");
}

// Every call of the profile, in order, as "member(arguments)".
struct GroupCalls
{
    // The window calls of the fixture are written here too, so the order between operations and
    // windows can be checked.
    QStringList log;
    // The info request's answer: none keeps it waiting, false fails it.
    std::optional<bool> infoAnswer = true;
    // The callback of the latest update. Calling it with an avatar id plays the service's success,
    // and until then the update stays unanswered.
    std::function<void(std::optional<QString>)> lastUpdate;
    // What the running invitation waits on; completing it ends the request.
    std::shared_ptr<AsyncEvent> invite;

    // The lambdas keep a pointer to this object, so it has to outlive the actions. The group is
    // fetched through a function so that an answer holds the group as the store has it at that
    // moment.
    GroupEditorActions editor(const std::function<ContactState()> &refreshed)
    {
        GroupEditorActions e;
        e.addMembers = [this](QStringList ids) -> QCoro::Task<> {
            log.append(QStringLiteral("addMembers(") + ids.join(',') + ')');
            co_return;
        };
        e.deleteInvites = [this](QStringList ids) -> QCoro::Task<> {
            log.append(QStringLiteral("deleteInvites(") + ids.join(',') + ')');
            co_return;
        };
        e.inviteContact = [this](QString id, std::function<void()>) -> QCoro::Task<> {
            log.append(QStringLiteral("inviteContact(") + id + ')');
            // Ends without its success callback: the service refused.
            invite = std::make_shared<AsyncEvent>();
            // The coroutine holds its own reference, so the event stays alive while it is awaited
            // even if a later invitation replaces the field.
            const std::shared_ptr<AsyncEvent> wait = invite;
            co_await *wait;
        };
        e.deleteGroup = [this] {
            log.append(QStringLiteral("delete"));
        };
        e.update = [this](ChatDO chat, std::function<void(std::optional<QString>)> done) {
            log.append(QStringLiteral("update(%1,%2)").arg(chat.alias, avatarText(chat.avatar)));
            lastUpdate = std::move(done);
        };
        // The answer comes inside the call, so after open() the profile is already loaded or
        // failed, unless infoAnswer is empty.
        e.updateInfo
            = [this, refreshed](std::function<void(ContactState)> ok, std::function<void()> fail) {
                  log.append(QStringLiteral("updateInfo"));
                  // Compared with true and false by value: an empty optional equals neither, so no
                  // callback runs and the request stays open. A plain test of the optional would
                  // take a stored false for success.
                  if (infoAnswer == true)
                      ok(refreshed());
                  else if (infoAnswer == false)
                      fail();
              };
        // Answers at once, so what the profile does after a successful removal follows directly in
        // the log.
        e.deleteAvatar = [this](std::function<void()> done) {
            log.append(QStringLiteral("deleteAvatar"));
            done();
        };
        e.leave = [this](bool saveHistory) {
            // The flag prints as 1 or 0, so leaving with the history kept reads "leave(1)".
            log.append(QStringLiteral("leave(%1)").arg(saveHistory));
        };
        e.deleteMembers = [this](QStringList ids) {
            log.append(QStringLiteral("deleteMembers(") + ids.join(',') + ')');
        };
        e.addModerators = [this](QStringList ids) {
            log.append(QStringLiteral("addModerators(") + ids.join(',') + ')');
        };
        e.deleteModerators = [this](QStringList ids) {
            log.append(QStringLiteral("deleteModerators(") + ids.join(',') + ')');
        };
        e.delegateOwner = [this](QString id) {
            log.append(QStringLiteral("delegateOwner(") + id + ')');
        };
        e.loadTemporaryContacts = [this](QStringList ids) {
            log.append(QStringLiteral("loadTemporaryContacts(") + ids.join(',') + ')');
        };
        return e;
    }
    ContactListActions actions()
    {
        ContactListActions a;
        // Flags print as 1 or 0 and a missing avatar id as "-". A member's own name and picture
        // read "updateGroupContact(g,Mine,1,1,0,pic,x)": both custom, lifetime 0, then the picture
        // and its id.
        a.updateGroupContact =
            [this](QString id, QString alias, bool customAlias, bool customAvatar, qint64 lifetime,
                   std::optional<QByteArray> avatar, std::optional<QString> avatarId) {
                log.append(QStringLiteral("updateGroupContact(%1,%2,%3,%4,%5,%6,%7)")
                               .arg(id, alias)
                               .arg(customAlias)
                               .arg(customAvatar)
                               .arg(lifetime)
                               .arg(avatarText(avatar), avatarId.value_or(QStringLiteral("-"))));
            };
        a.changeAvatar = [this](QString id, std::optional<QString>, std::optional<QByteArray> data,
                                bool) -> QCoro::Task<> {
            log.append(QStringLiteral("changeAvatar(%1,%2)").arg(id, avatarText(data)));
            co_return;
        };
        a.clearHistory = [this](QString id, std::optional<qint64> d) {
            // A missing duration prints as -1, which keeps it apart from a duration of 0.
            log.append(QStringLiteral("clearHistory(%1,%2)").arg(id).arg(d.value_or(-1)));
        };
        // The callback is kept instead of called, so the profile stays in its accepting state
        // until the test runs acceptDone. The list must not be empty, as its first contact is
        // logged.
        a.acceptInvites = [this](QList<ContactState> c, std::function<void()> done) {
            log.append(QStringLiteral("acceptInvites(") + c.first().serverId + ')');
            acceptDone = std::move(done);
        };
        a.rejectInvites = [this](QList<ContactState> c, std::function<void()>) {
            log.append(QStringLiteral("rejectInvites(") + c.first().serverId + ')');
        };
        a.selectContact = [this](ContactState c, std::optional<MessageState>) {
            log.append(QStringLiteral("selectContact(") + c.serverId + ')');
        };
        a.toggleMute = [this](QList<ContactState> c, std::function<void()> done) {
            log.append(QStringLiteral("toggleMute(") + c.first().serverId + ')');
            // Called at once, unlike the callback of acceptInvites.
            done();
        };
        return a;
    }
    ContactProfileCallbacks callbacks()
    {
        ContactProfileCallbacks c;
        // Logged under the shorter name "storeLifetime", which the expected lists use.
        c.updateClearHistoryDuration = [this](QString id, std::optional<qint64> d) {
            log.append(QStringLiteral("storeLifetime(%1,%2)").arg(id).arg(d.value_or(-1)));
        };
        return c;
    }
    // Empty until acceptInvites has been called, so tests assert it before calling it.
    std::function<void()> acceptDone;
};

// A group "g" with the given roles; "me" is listed where `roles` says.
} // namespace

// Holds what one opened profile needs. A test may call open() again, which replaces the state and
// the connector and makes made() start over, while the log, the navigator and the recorded dialogs
// carry on.
class GroupProfileTest : public test::StoreFixture
{
protected:
    // Set before open() pushes its routes by name.
    GroupProfileTest() { navigator.setRouteFactory(&anyRoute); }

    GroupProfileState::Inputs inputs()
    {
        GroupProfileState::Inputs d;
        d.actions = calls.actions();
        // Reads the group from the store when the info is asked for, so "g" must be there before
        // the connector is built.
        d.editor = calls.editor(
            [this] { return *store.state().contactList.findById(QStringLiteral("g")).value(); });
        d.callbacks = calls.callbacks();
        d.dialogs = dialogs;
        d.databaseDirectory = dir.path();
        // No window opens: the ids it would be given are logged, and the handler waits in onPicked
        // until the test chooses someone.
        d.window.selectMembers = [this](SelectMembersParams params) {
            calls.log.append(QStringLiteral("selectMembers(") + params.presentIds.join(',') + ')');
            onPicked = std::move(params.onSelected);
        };
        // Parked like the member selection; the argument the test passes later says whether the
        // history is kept.
        d.window.showLeaveGroup = [this](std::function<void(bool)> leave) {
            calls.log.append(QStringLiteral("leaveDialog"));
            onLeave = std::move(leave);
        };
        d.window.openContactProfile = [this](ContactState c) {
            calls.log.append(QStringLiteral("openProfile(") + c.serverId + ')');
        };
        d.window.backToSplitView = [this] {
            calls.log.append(QStringLiteral("splitView"));
        };
        return d;
    }
    // The steps build on each other: the connector reads the store and is given the route's id, so
    // state and routes come first. Those in `others` are the user's contacts, which decides
    // whether a member is shown as known.
    void open(ContactState group, QList<ContactState> others = {})
    {
        AppState state;
        state.user.serverId = kMe;
        state.user.alias = QStringLiteral("Me");
        ContactList all { ContactRef(group) };
        for (const ContactState &c : others)
            all.append(ContactRef(c));
        state.contactList = state.contactList.withAllContacts(all);
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        setState(state);
        // Lies beneath the profile, so that popping the profile leaves a route behind.
        navigator.pushNamed(QStringLiteral("/conversation"));
        // The connector gets the id of this very route; popping or covering it is what sets off
        // the saving that the tests look for.
        routeId = navigator.pushNamed(QStringLiteral("/groupProfile"), ProfileParams { group, {} });
        GroupProfileState::Inputs d = inputs();
        // Closing is merely logged, so the profile's route stays on the navigator.
        d.window.close = [this] {
            calls.log.append(QStringLiteral("close"));
        };
        connector = std::make_unique<GroupProfileConnector>(&store, ProfileParams { group, {} },
                                                            &navigator, routeId, d);
        // Watches the member model through later changes. In fatal mode an inconsistent row signal
        // ends the run at the spot where it happens.
        tester = std::make_unique<QAbstractItemModelTester>(
            profile().membersModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Taken last, so that the requests made while opening, and entries of an earlier open(),
        // stay out of made(). A test that wants them, such as the one for loadTemporaryContacts,
        // looks in calls.log.
        started = int(calls.log.size());
    }
    // Swaps the contact with the same id and keeps the others and their order; a group that is not
    // in the list changes nothing. It goes through the store's dispatch, so the profile learns of
    // it as of a real change.
    void replaceGroup(ContactState group)
    {
        AppState next = store.state();
        ContactList all;
        for (const ContactRef &c : next.contactList.allContacts())
            all.append(c->serverId == group.serverId ? ContactRef(group) : c);
        next.contactList = next.contactList.withAllContacts(all);
        store.dispatch(test::ReplaceStateReducer({ .replacement = next }));
    }
    GroupProfileState &profile() { return *connector->profile(); }
    QStringList made() const { return calls.log.mid(started); }

    QTemporaryDir dir;
    Navigator navigator;
    quint64 routeId = 0;
    GroupCalls calls;
    std::shared_ptr<test::RecordingProfileDialogs> dialogs
        = std::make_shared<test::RecordingProfileDialogs>();
    // Declared after the navigator, the calls and the dialogs, and so destroyed before them; it
    // holds a plain pointer to the navigator. The tester comes after it and goes first, while its
    // model still exists.
    std::unique_ptr<GroupProfileConnector> connector;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::function<void(QList<ContactState>)> onPicked;
    std::function<void(bool)> onLeave;
    int started = 0;
};

TEST_F(GroupProfileTest, TheMemberListAndTheInviteRowFollowTheInfo)
{
    open(groupWith(kMe, { "b" }, { "b", kMe, "c" }, { "d", "c" }), { personNamed("b") });
    // A reference into the model, so it is read before replaceGroup() changes the members. The
    // second "c" gets the key "c#2", which keeps the keys unique.
    const std::vector<GroupMemberRow> &rows = profile().membersModel()->rows();
    QStringList keys;
    for (const GroupMemberRow &r : rows)
        keys.append(r.key);
    // The owner may invite: the invite row leads; "c" is both member and invited.
    EXPECT_EQ(keys, (QStringList { "invite", kMe, "b", "c", "d", "c#2" }));
    EXPECT_TRUE(rows[1].isMe);
    // The user's own row has no menu, whatever the role.
    EXPECT_FALSE(rows[1].hasMenu);
    EXPECT_EQ(rows[2].roleText, QStringLiteral("Moderator"));
    EXPECT_TRUE(rows[2].hasMenu);
    // Three members and two invitations make five. "c" counts twice, and the invite row does not
    // count.
    EXPECT_EQ(profile().info(), QStringLiteral("Members: 5"));
    // The unknown members were asked for once the info came.
    EXPECT_TRUE(calls.log.contains(QStringLiteral("loadTemporaryContacts(c,d)")));

    // The owner hands the group over: the invite row stays (a moderator may invite), the menus
    // change.
    replaceGroup(groupWith("b", { kMe }, { "b", kMe, "c" }, { "d" }));
    // As a moderator the user can no longer change roles, and the new owner's row keeps just the
    // two harmless entries.
    EXPECT_EQ(profile().userStatus(), MemberType::MODERATOR);
    EXPECT_EQ(profile().memberActions("b"), (QStringList { "goToChat", "profile" }));
    // Now a plain member, the user may not invite, so the invite row is gone and the own row
    // leads.
    replaceGroup(groupWith("b", {}, { "b", kMe, "c" }, { "d" }));
    EXPECT_EQ(profile().membersModel()->keyAt(0), kMe);
}

TEST_F(GroupProfileTest, AFailedInfoRequestLeavesEverythingReadOnly)
{
    // Has to be set before open(), since the info is requested while the connector is set up.
    calls.infoAnswer = false;
    open(groupWith(kMe, {}, { kMe, "b" }, {}), { personNamed("b") });
    // A failed request also counts as loaded: the waiting is over, but editing stays off.
    EXPECT_TRUE(profile().isLoaded());
    EXPECT_FALSE(profile().isEditable());
    EXPECT_EQ(profile().info(), QStringLiteral("Chat has been deleted"));
    // The owner's invite row is missing, because a profile that cannot be edited offers no
    // inviting.
    EXPECT_EQ(profile().membersModel()->keyAt(0), kMe);
    EXPECT_TRUE(profile().memberActions("b").isEmpty());
    // Called directly, without the row, it still must not open the selection; "me,b" are the ids
    // it would have passed.
    profile().inviteToChat();
    EXPECT_FALSE(calls.log.contains(QStringLiteral("selectMembers(me,b)")));
}

TEST_F(GroupProfileTest, WhileTheInfoLoadsTheCountShowsAndNothingIsEditable)
{
    // Empty rather than false: the request neither succeeds nor fails.
    calls.infoAnswer.reset();
    open(groupWith(kMe, {}, { kMe, "b" }, {}), { personNamed("b") });
    EXPECT_FALSE(profile().isLoaded());
    EXPECT_FALSE(profile().isEditable());
    // The count comes from the group as already known, before the request has been answered.
    EXPECT_EQ(profile().info(), QStringLiteral("Members: 2"));
}

TEST_F(GroupProfileTest, MemberCommandsCallTheirOperations)
{
    // One person for each role an owner can act on: "m" is moderator, "b" a plain member and "i"
    // invited.
    open(groupWith(kMe, { "m" }, { kMe, "m", "b" }, { "i" }),
         { personNamed("m"), personNamed("b"), personNamed("i") });
    struct Case
    {
        const char *key;
        const char *command;
        const char *call;
    };
    const Case cases[] = {
        { "b", "makeModerator", "addModerators(b)" },
        { "m", "removeModerator", "deleteModerators(m)" },
        { "b", "removeMember", "deleteMembers(b)" },
        { "i", "removeInvite", "deleteInvites(i)" },
        { "b", "goToChat", "selectContact(b)" },
        { "b", "profile", "openProfile(b)" },
    };
    for (const Case &c : cases) {
        // Only what the command itself adds is compared, so an extra call fails too. The logged
        // calls do not change the store, so the roles stay as they were and no case depends on the
        // one before.
        const int before = int(calls.log.size());
        profile().runMemberAction(QString::fromLatin1(c.key), QString::fromLatin1(c.command));
        EXPECT_EQ(calls.log.mid(before), QStringList { QString::fromLatin1(c.call) }) << c.command;
    }
    // What the menu does not offer does nothing: an owner cannot be made moderator.
    const int before = int(calls.log.size());
    profile().runMemberAction(kMe, QStringLiteral("makeModerator"));
    // Even with the hold flag set: changing the owner is not offered for someone who is just
    // invited.
    profile().runMemberAction(QStringLiteral("i"), QStringLiteral("changeOwner"), true);
    EXPECT_EQ(calls.log.size(), before);
}

TEST_F(GroupProfileTest, ChangingTheOwnerNeedsTheHold)
{
    open(groupWith(kMe, {}, { kMe, "b" }, {}), { personNamed("b") });
    // A plain click only explains itself in a toast; the same command with true as third argument
    // carries it out.
    profile().runMemberAction(QStringLiteral("b"), QStringLiteral("changeOwner"));
    EXPECT_TRUE(made().isEmpty());
    EXPECT_EQ(dialogs->toasts, QStringList { QStringLiteral("Hold to delegate owner rights") });
    profile().runMemberAction(QStringLiteral("b"), QStringLiteral("changeOwner"), true);
    EXPECT_EQ(made(), QStringList { QStringLiteral("delegateOwner(b)") });
}

TEST_F(GroupProfileTest, AddUserComesBackAfterAFailedRequest)
{
    // Temporary contacts count as unknown, so both rows offer "Add user", and "v" can show that a
    // request for "u" blocks the other row.
    open(groupWith(kMe, {}, { kMe, "u", "v" }, {}),
         { personNamed("u", ContactType::TEMPORARY), personNamed("v", ContactType::TEMPORARY) });
    EXPECT_TRUE(profile().memberActions("u").contains(QStringLiteral("addUser")));
    profile().runMemberAction(QStringLiteral("u"), QStringLiteral("addUser"));
    EXPECT_TRUE(profile().isInviting());
    // While it runs no row offers it.
    EXPECT_FALSE(profile().memberActions("v").contains(QStringLiteral("addUser")));
    ASSERT_TRUE(calls.invite);
    // The request ends without its success callback having run, so isInviting must be cleared by
    // the end of the task and not by success alone.
    calls.invite->complete();
    // Gives work queued by the finished request its turn before the state is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(profile().isInviting());
    EXPECT_TRUE(profile().memberActions("v").contains(QStringLiteral("addUser")));
}

TEST_F(GroupProfileTest, ChosenMembersAreAddedAndPendingEditsGoOutBeforeTheProfileCloses)
{
    open(groupWith(kMe, {}, { kMe, "b" }, { "i" }), { personNamed("b"), personNamed("c") });
    profile().onChangeAlias(QStringLiteral("Crew"));
    profile().inviteToChat();
    // Those already in the group are passed along, the user first, then the members, then the
    // invited. The pending rename has not been sent yet.
    EXPECT_EQ(made(), QStringList { QStringLiteral("selectMembers(me,b,i)") });
    ASSERT_TRUE(onPicked);
    onPicked({ personNamed("c") });
    // The rename goes out after the adding but before the close, with the stored picture since
    // that was not changed.
    EXPECT_EQ(
        made(),
        (QStringList { "selectMembers(me,b,i)", "addMembers(c)", "update(Crew,old)", "close" }));
}

TEST_F(GroupProfileTest, SavesWhenTheProfileIsPoppedAndWhenCovered)
{
    // Popped by its back arrow: the Part would drop the rename.
    open(groupWith(kMe, {}, { kMe }, {}));
    profile().onChangeAlias(QStringLiteral("Crew"));
    navigator.pop();
    // One update and nothing else: the local contact is not touched until the service answers.
    EXPECT_EQ(made(), QStringList { QStringLiteral("update(Crew,old)") });
    ASSERT_TRUE(calls.lastUpdate);
    calls.lastUpdate(QStringLiteral("av2"));
    // The new avatar id comes from the answer. Both custom flags are 0, as the name and picture
    // are now the group's own and not the user's private choice.
    EXPECT_EQ(made().last(), QStringLiteral("updateGroupContact(g,Crew,0,0,0,old,av2)"));

    open(groupWith(kMe, {}, { kMe }, {}));
    profile().onChangeAlias(QStringLiteral("Crew"));
    // Covering the profile saves at once. Coming back must not send the rename a second time, so a
    // single update is expected.
    navigator.pushNamed(QStringLiteral("/conversation"));
    navigator.pop();
    EXPECT_EQ(made(), QStringList { QStringLiteral("update(Crew,old)") });
}

TEST_F(GroupProfileTest, AMembersEditsStayOnTheDevice)
{
    open(groupWith("a", {}, { "a", kMe }, {}), { personNamed("a") });
    EXPECT_EQ(profile().userStatus(), MemberType::MEMBER);
    profile().onChangeAlias(QStringLiteral("Mine"));
    profile().onChangeAvatar(QByteArray("pic"), QStringLiteral("x"), false, false);
    navigator.pop();
    // Both flags are 1, marking name and picture as the user's own, and no "update" for the
    // service appears.
    EXPECT_EQ(made(), QStringList { QStringLiteral("updateGroupContact(g,Mine,1,1,0,pic,x)") });
}

TEST_F(GroupProfileTest, TheOwnersPictureRemovalGoesToTheService)
{
    open(groupWith(kMe, {}, { kMe }, {}));
    // True as third argument marks a removal, which tells a missing picture from one that was
    // merely left alone.
    profile().onChangeAvatar(std::nullopt, std::nullopt, true, false);
    navigator.pop();
    // The service is asked first; the local picture is cleared from its success callback.
    EXPECT_EQ(made(), (QStringList { "deleteAvatar", "changeAvatar(g,none)" }));
}

TEST_F(GroupProfileTest, APickedLifetimeIsStoredBeforeOlderMessagesGoAndNoServerUpdateFollows)
{
    open(groupWith(kMe, {}, { kMe }, {}));
    profile().setLifetime(86400);
    // Picking acts right away, without waiting for the profile to close. The value is stored
    // before the older messages are cleared.
    EXPECT_EQ(made(), (QStringList { "storeLifetime(g,86400)", "clearHistory(g,86400)" }));
    EXPECT_TRUE(profile().hasChanges());
    const int before = int(calls.log.size());
    navigator.pop();
    // Stored again (the store has not changed here), and nothing goes to the service.
    EXPECT_EQ(calls.log.mid(before), QStringList { QStringLiteral("storeLifetime(g,86400)") });
    // The stored lifetime picked again does nothing.
    open(groupWith(kMe, {}, { kMe }, {}, ContactType::GROUP,
                   Json { { "messagesLifetimeDuration", 3600 } }));
    // Equals the 3600 in the group's options, so nothing is stored, no history is cleared and no
    // change is noted.
    profile().setLifetime(3600);
    EXPECT_TRUE(made().isEmpty());
    EXPECT_FALSE(profile().hasChanges());
}

TEST_F(GroupProfileTest, LeavingAndRemovingClearThePendingEdits)
{
    // The admin is someone else, so the user can leave; in the second half the user is admin and
    // removes the group instead.
    open(groupWith("a", {}, { "a", kMe }, {}), { personNamed("a") });
    EXPECT_EQ(profile().leaveText(), QStringLiteral("Leave"));
    profile().onChangeAlias(QStringLiteral("Mine"));
    profile().leaveOrRemove();
    ASSERT_TRUE(onLeave);
    // Plays the choice in the dialog, with the history kept.
    onLeave(true);
    EXPECT_EQ(made(), (QStringList { "leaveDialog", "leave(1)" }));
    navigator.pop();
    // Still two entries after the pop: leaving dropped the rename, which would otherwise have been
    // saved now.
    EXPECT_EQ(made().size(), 2);

    open(groupWith(kMe, {}, { kMe }, {}));
    EXPECT_EQ(profile().leaveText(), QStringLiteral("Remove group"));
    profile().onChangeAlias(QStringLiteral("Crew"));
    profile().leaveOrRemove();
    // The question shows the edited name "Crew", not the stored "Team".
    EXPECT_EQ(dialogs->confirmations.last(),
              QStringLiteral("Are you sure you want to delete the group Crew?"));
    // Both entries are there as soon as the command returns, so the recorded confirmation runs its
    // action within the call.
    EXPECT_EQ(made(), (QStringList { "delete", "splitView" }));
    navigator.pop();
    EXPECT_EQ(made().size(), 2);
}

TEST_F(GroupProfileTest, AnInvitationShowsItsButtonsAndTheTabsChangeOnceAccepted)
{
    // The user is among the invited and not the members, and the type marks the whole group as an
    // invitation.
    ContactState invite = groupWith("a", {}, { "a" }, { kMe }, ContactType::INVITE_GROUP);
    open(invite, { personNamed("a") });
    EXPECT_EQ(profile().tabTitles(), QStringList { QStringLiteral("Members") });
    EXPECT_TRUE(profile().bottomButtons().isEmpty());
    QStringList rows;
    for (const ProfileRow &r : profile().rows())
        rows.append(r.row);
    EXPECT_EQ(rows, (QStringList { group_rows::kAccept, group_rows::kReject }));

    // Set up before accepting, so that it counts the tab change set off by the store.
    QSignalSpy tabs(&profile(), &GroupProfileState::tabTitlesChanged);
    profile().acceptInvite();
    EXPECT_TRUE(profile().accepting());
    // Does nothing while the first acceptance is running, so the log holds one call.
    profile().acceptInvite();
    EXPECT_EQ(made(), QStringList { QStringLiteral("acceptInvites(g)") });
    // Accepted: the group arrives as a group the user is a member of.
    replaceGroup(groupWith("a", {}, { "a", kMe }, {}));
    ASSERT_TRUE(calls.acceptDone);
    calls.acceptDone();
    EXPECT_FALSE(profile().accepting());
    // The tabs change once, although both the arriving group and the finished request touch the
    // profile.
    EXPECT_EQ(tabs.size(), 1);
    EXPECT_EQ(profile().tabTitles().size(), 5);
    EXPECT_TRUE(profile().isEditable());
    // The last of the five tabs, which did not exist while the group was an invitation.
    profile().selectTab(4);
    EXPECT_EQ(profile().currentTab(), 4);
}

// Builds the connector from a route alone, as the application does, instead of through open().
TEST_F(GroupProfileTest, TheRouteMakesTheGroupProfile)
{
    const ContactState g = groupWith(kMe, {}, { kMe }, {});
    AppState state;
    state.user.serverId = kMe;
    state.contactList = state.contactList.withAllContacts({ ContactRef(g) });
    setState(state);
    Route route;
    route.name = QStringLiteral("/groupProfile");
    route.page = QStringLiteral("GroupProfileConnector");
    route.argument = ProfileParams { g, {} };
    const quint64 id = navigator.push(route);
    ScreenFactory factory(ScreenContext { .store = &store });
    EXPECT_FALSE(factory.source(route.page).isEmpty());
    QObject owner;
    // The cast yields null if the factory makes something else, so the assertion must come before
    // the profile is used.
    auto *made = qobject_cast<GroupProfileConnector *>(factory.create(&navigator, id, &owner));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->profile()->visualId(), QStringLiteral("g"));
}

} // namespace vx
