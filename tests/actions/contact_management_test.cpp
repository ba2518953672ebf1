/*
 * Runs contact actions and checks what they leave behind in the database row, the store's state,
 * the avatar files on disk and the gateway's request log. A chat is put in place first, the action
 * runs, and then row() or option() reads the database while stateOf() reads the store. Many checks
 * look at both, because an action can update one and miss the other. Cases in a table share one
 * fixture, so a case takes a new id, clears the log first or deliberately builds on what the case
 * before it left.
 */
#include "contact_fixture.h"

#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "db/dao/contact_dao.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QFileInfo>

namespace vx::test {
namespace {

// The base fixture supplies the gateway, the store, the navigators and the notices; the helpers
// here shorten the set-up of a chat and the reading of one stored option.
class ContactManagementTest : public ContactActionTest
{
protected:
    // Makes the contact known on both ends: an account at the gateway, then the local contact
    // through storeContact(). The account is added only while the gateway has none for this id, so
    // the helper can be called again for the same id, as the path segment cases below do.
    ContactState chat(const QString &id, ContactType type = ContactType::PERSON,
                      Json options = Json::object(), Json info = Json::object())
    {
        if (!gateway.model().accountByServerId(id))
            gateway.model().addAccount(QStringLiteral("user-") + id, id);
        return storeContact(contactRow(id, type, options, info));
    }
    // Reads the database row and not the store. An absent key gives a null Json, so a null result
    // means either unset or stored as null. The row has to exist, because it is dereferenced here.
    Json option(const QString &id, const char *key)
    {
        return row(id)->getOptions().value(key, Json());
    }
};

// A count of -1 stands for a chat marked by hand. Only a count of 0 turns into -1: with 3 unread
// the count stays 3 and no mark is stored, and a chat already at -1 stays there with a stored mark
// of -1.
TEST_F(ContactManagementTest, MarkingAsUnreadChangesOnlyAReadChat)
{
    const struct
    {
        const char *name;
        int unread;
        int expected;
        Json mark;
    } cases[]
        = { { "3 unread", 3, 3, Json() }, { "read", 0, -1, -1 }, { "already marked", -1, -1, -1 } };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each case keeps the mark stored by one case out of the next.
        const QString id = kPerson + QString::number(++n);
        chat(id);
        // The count has to be in the store before the action is built, since the action is given
        // the state that stateOf() returns at that moment.
        store->dispatch(SetUnreadCountReducer({ .id = id, .count = c.unread }));
        run(ToggleContactMarkAction({ .contact = *stateOf(id) }));
        EXPECT_EQ(stateOf(id)->unreadCount, c.expected);
        EXPECT_EQ(option(id, "mark"), c.mark);
    }
}

// Each chat is flipped from its own value, not set to one common value: "a" goes from true to
// false while "b", which has no option yet, counts as unpinned and goes to true.
TEST_F(ContactManagementTest, PinningFlipsEachChatAndKeepsItsPicture)
{
    ContactDO pinned
        = contactRow(QStringLiteral("a"), ContactType::PERSON, Json { { "isPined", true } });
    // The picture is stored before the toggle, so that a write of the options that dropped the
    // avatar would show up in the row or in the state.
    pinned.avatar = QByteArray("picture");
    storeContact(pinned);
    chat(QStringLiteral("b"));
    run(TogglePinChatsAction(
        { .contacts = { *stateOf(QStringLiteral("a")), *stateOf(QStringLiteral("b")) } }));
    EXPECT_EQ(option(QStringLiteral("a"), "isPined"), false);
    EXPECT_EQ(option(QStringLiteral("b"), "isPined"), true);
    EXPECT_EQ(stateOf(QStringLiteral("b"))->getOptionsOrDefault("isPined"), true);
    EXPECT_EQ(stateOf(QStringLiteral("a"))->avatar, QByteArray("picture"));
    EXPECT_EQ(row(QStringLiteral("a"))->avatar, QByteArray("picture"));
}

TEST_F(ContactManagementTest, RenamingAndTheChatsOwnAlias)
{
    // The flag starts as an explicit false, so the check after the rename can tell an untouched
    // flag from a removed one, which option() would give as null.
    chat(kPerson, ContactType::GROUP, Json { { "customAlias", false } });
    run(RenameContactAction({ .serverId = kPerson, .alias = QStringLiteral("Renamed") }));
    EXPECT_EQ(row(kPerson)->alias, QStringLiteral("Renamed"));
    EXPECT_EQ(stateOf(kPerson)->alias, QStringLiteral("Renamed"));
    EXPECT_EQ(option(kPerson, "customAlias"), false);
    // Renaming an id without a row must not create one.
    run(RenameContactAction(
        { .serverId = QStringLiteral("nobody"), .alias = QStringLiteral("x") }));
    EXPECT_FALSE(row(QStringLiteral("nobody")));

    // The order matters, as the cases run on the same chat. The second sends the alias the first
    // one stored, with the flag off, and the option stays true; an empty alias then turns it to
    // false even though the flag is on.
    const struct
    {
        const char *name;
        QString alias;
        bool flag;
        Json expected;
    } cases[] = { { "a new alias", QStringLiteral("Own name"), true, true },
                  { "the same alias", QStringLiteral("Own name"), false, true },
                  { "an empty alias", QString(), true, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run(UpdateGroupContactAction(
            { .serverId = kPerson, .alias = c.alias, .customAlias = c.flag }));
        EXPECT_EQ(option(kPerson, "customAlias"), c.expected);
        EXPECT_EQ(stateOf(kPerson)->alias, c.alias);
    }
}

TEST_F(ContactManagementTest, TheChatsOwnPictureAndLifetime)
{
    // The chat begins with an avatar id and a matching file on disk, so that keeping the id and
    // dropping it can both be observed.
    chat(kPerson, ContactType::GROUP, Json::object(), Json { { "avatarId", "old-id" } });
    writeAvatarFile(QStringLiteral("old-id"), "old");
    // A picture without an avatar id given keeps the stored one.
    run(UpdateGroupContactAction({ .serverId = kPerson,
                                   .alias = QStringLiteral("G"),
                                   .avatar = QByteArray("new"),
                                   .messagesLifetime = 60 }));
    EXPECT_EQ(row(kPerson)->getInfo()["avatarId"], "old-id");
    EXPECT_EQ(row(kPerson)->avatar, QByteArray("new"));
    EXPECT_EQ(option(kPerson, "customAvatar"), true);
    EXPECT_EQ(option(kPerson, "messagesLifetimeDuration"), 60);
    EXPECT_TRUE(QFileInfo::exists(avatarPath(QStringLiteral("old-id"))));

    // Without a picture: no avatar id, not custom, the cached file and the stored bytes go.
    run(UpdateGroupContactAction({ .serverId = kPerson, .alias = QStringLiteral("G") }));
    // Removing the picture has to reach the avatar id, the flag, the bytes in the row and in the
    // state, and the file; one left over would bring the old picture back or leave a stray file.
    EXPECT_TRUE(row(kPerson)->getInfo()["avatarId"].is_null());
    EXPECT_EQ(option(kPerson, "customAvatar"), false);
    EXPECT_FALSE(row(kPerson)->avatar);
    EXPECT_FALSE(stateOf(kPerson)->avatar);
    EXPECT_FALSE(QFileInfo::exists(avatarPath(QStringLiteral("old-id"))));
    // A lifetime of 0 is none here, but 0 through the lifetime action.
    EXPECT_TRUE(option(kPerson, "messagesLifetimeDuration").is_null());
    // The option was null just before, so the 0 read next can only come from this action.
    run(UpdateClearHistoryDurationAction({ .chatId = kPerson, .duration = 0 }));
    EXPECT_EQ(option(kPerson, "messagesLifetimeDuration"), 0);

    // With bytes and no known avatar id a new version-1 UUID names the picture.
    run(UpdateGroupContactAction(
        { .serverId = kPerson, .alias = QStringLiteral("G"), .avatar = QByteArray("p") }));
    // The conversion to a string throws if the id is still null, so a picture stored without a
    // name ends the test here.
    const QString made
        = QString::fromStdString(row(kPerson)->getInfo()["avatarId"].get<std::string>());
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters. The version digit opens
    // the third group, at index 8 + 1 + 4 + 1 = 14.
    EXPECT_EQ(made.size(), 36);
    EXPECT_EQ(made.mid(14, 1), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(avatarPath(made)));
}

// Here the caller gives a new avatar id, so the picture changes its file name and the file under
// the former id has to go. The second run gives neither id nor bytes, which removes the picture
// altogether.
TEST_F(ContactManagementTest, ChangingAPictureDeletesTheReplacedFileUnderTheOneAvatarName)
{
    chat(kPerson, ContactType::PERSON, Json::object(), Json { { "avatarId", "old-id" } });
    writeAvatarFile(QStringLiteral("old-id"), "old");
    run(ChangeAvatarAction({ .serverId = kPerson,
                             .avatarId = QStringLiteral("new-id"),
                             .avatar = QByteArray("new") }));
    EXPECT_FALSE(QFileInfo::exists(avatarPath(QStringLiteral("old-id"))));
    EXPECT_TRUE(QFileInfo::exists(avatarPath(QStringLiteral("new-id"))));
    EXPECT_EQ(option(kPerson, "customAvatar"), true);
    EXPECT_EQ(stateOf(kPerson)->avatar, QByteArray("new"));

    run(ChangeAvatarAction({ .serverId = kPerson }));
    EXPECT_FALSE(QFileInfo::exists(avatarPath(QStringLiteral("new-id"))));
    EXPECT_TRUE(row(kPerson)->getInfo()["avatarId"].is_null());
    EXPECT_FALSE(row(kPerson)->avatar);
}

TEST_F(ContactManagementTest, ClearingTheOpenChatsHistoryClosesIt)
{
    const ContactState open = chat(kPerson);
    storedMessage(QStringLiteral("m"), kPerson, kPerson, 1000);
    // The list entry needs the last message as well as the stored row; the checks at the end
    // expect the chat to leave the list of chats once its history is gone.
    store->dispatch(UpdateLastMsgReducer(
        { .chatId = kPerson, .lastMsg = LastMessageState::fromModel(storedMessages().front()) }));
    // Selecting the contact and pushing the conversation page together make this the open chat,
    // which the action then has to leave.
    store->dispatch(SelectContactReducer({ .contact = open }));
    navigators->nestedNavigator.pushNamed(QStringLiteral("/conversation"));
    const BoolCompleter done;
    run(ClearChatHistoryAction({ .contacts = { open }, .completer = done }));
    EXPECT_EQ(done.value(), true);
    EXPECT_TRUE(storedMessages().empty());
    EXPECT_FALSE(store->state().contactList.selectedContact);
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->nestedNavigator), QStringList { "/idleScreen" });
    EXPECT_TRUE(stateOf(kPerson));
    // Clearing removes the history but not the contact: it drops out of the chats and is still
    // counted among the contacts.
    EXPECT_EQ(store->state().contactList.chats.size(), 0);
    EXPECT_EQ(store->state().contactList.contacts.size(), 1);
}

// Invitations in both directions are turned down through the reject path, and an accepted person
// is deleted through the contacts path. The completer must get an answer on every path tried here,
// or whoever waits on it would never continue.
TEST_F(ContactManagementTest, DeletingUsesTheRightCallAndEndsOnEveryPath)
{
    const struct
    {
        const char *name;
        ContactType type;
        const char *path;
    } cases[]
        = { { "a pending invitation", ContactType::INVITE_SENT, "/api/server/contacts/reject" },
            { "a received invitation", ContactType::INVITE_RECEIVED,
              "/api/server/contacts/reject" },
            { "a person", ContactType::PERSON, "/api/server/contacts" } };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = kPerson + QString::number(++n);
        const ContactState contact = chat(id, c.type);
        // A page is opened first, so that the return to the idle screen is a visible change.
        navigators->nestedNavigator.pushNamed(QStringLiteral("/contactProfile"));
        // Cleared after the set-up, because the whole list of paths is compared below and a second
        // request of any kind would fail the case.
        gateway.clearLog();
        const BoolCompleter done;
        run(DeleteContactsAction({ .contacts = { contact }, .completer = done }));
        EXPECT_EQ(done.value(), true);
        QStringList paths;
        for (const GatewayRequest &r : gateway.requests())
            paths.append(r.path());
        EXPECT_EQ(paths, QStringList { QString::fromLatin1(c.path) });
        EXPECT_FALSE(row(id));
        EXPECT_FALSE(stateOf(id));
        EXPECT_EQ(FakeNavigatorKeys::names(navigators->nestedNavigator),
                  QStringList { "/idleScreen" });
    }
    // A contact the store does not know: the completer says no, nothing is sent.
    gateway.clearLog();
    const BoolCompleter unknown;
    run(DeleteContactsAction(
        { .contacts = { ContactState::createTempContact(QStringLiteral("ghost")) },
          .completer = unknown }));
    EXPECT_EQ(unknown.value(), false);
    EXPECT_TRUE(gateway.requests().isEmpty());
    // A failed call: no, and the contact stays.
    const ContactState kept = chat(QStringLiteral("kept"));
    // The fault is tied to the method and the path, so the failure hits the deletion of a person
    // and nothing else.
    gateway.fail("DELETE", QStringLiteral("/api/server/contacts"), Fault::logical(40300));
    const BoolCompleter failed;
    run(DeleteContactsAction({ .contacts = { kept }, .completer = failed }));
    EXPECT_EQ(failed.value(), false);
    EXPECT_TRUE(row(QStringLiteral("kept")));
    // The toasts are not cleared within this test, so the exact match also shows that the
    // deletions above and the unknown contact raised none.
    EXPECT_EQ(notices->toasts, QStringList { "No connection to server" });
}

// The dialog hands over two callbacks, one to close it and one to end its waiting. Success calls
// the first and a failure the second, so the user can always go on.
TEST_F(ContactManagementTest, AReportAlwaysEndsTheDialogsWaiting)
{
    const ContactState reported = chat(kPerson);
    const struct
    {
        const char *name;
        QString chatId;
        std::optional<Fault> fault;
        bool closed;
        bool waitingEnded;
        QStringList toasts;
    } cases[] = {
        { "sent", kPerson, std::nullopt, true, false, { "Complaint sent" } },
        { "a failure", kPerson, Fault::logical(40300), false, true, { "No connection to server" } },
        // The service does not know the chat: the dialog is usable again, no notice.
        { "an unknown chat", QStringLiteral("unknown-chat"), std::nullopt, false, true, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices->toasts.clear();
        notices->reportDialogs.clear();
        // Only the server id is exchanged on a copy; the unknown chat id was never given an
        // account at the gateway.
        ContactState target = reported;
        target.serverId = c.chatId;
        run(ReportContactAction({ .contact = target }));
        // Running the action only opens the dialog. The report itself starts when the captured
        // function is called with a reason, as the user's choice would do.
        ASSERT_EQ(notices->reportDialogs.size(), 1);
        if (c.fault)
            gateway.fail("POST", QStringLiteral("/api/server/complaint/chat"), *c.fault);
        bool closed = false;
        bool ended = false;
        notices->reportDialogs.first()(
            QStringLiteral("spam"), [&] { closed = true; }, [&] { ended = true; });
        // The answer arrives through the event loop, so either callback ends the wait, and the
        // checks after it tell which one came.
        ASSERT_TRUE(pumpUntil([&] { return closed || ended; }));
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(ended, c.waitingEnded);
        EXPECT_EQ(notices->toasts, c.toasts);
    }
    // One complaint after three cases: the failed one and the one for the unknown chat left
    // nothing at the service.
    ASSERT_EQ(gateway.model().chats().complaints().size(), 1);
    EXPECT_EQ(gateway.model().chats().complaints().first().reason, QStringLiteral("spam"));
}

// Ids that peers send (group, user and avatar ids) stay one path segment in every request.
TEST_F(ContactManagementTest, AnIdFromAPeerStaysOnePathSegment)
{
    // The slashes become %2F and the question mark %3F, while dots need no encoding. Put in
    // unencoded, the id would split into several segments and "?c" would start a query.
    const QString hostile = QStringLiteral("a/../b?c");
    const QByteArray encoded = "a%2F..%2Fb%3Fc";
    const struct
    {
        const char *name;
        const char *method;
        QByteArray path;
        // Each function sets up its own contact, since the loop removes the one from the case
        // before it runs.
        std::function<void()> dispatch;
    } cases[] = {
        { "deleting a group", "DELETE", "/api/server/chat/" + encoded,
          [&] {
              run(DeleteGroupAction({ .group = chat(hostile, ContactType::GROUP) }));
          } },
        { "refreshing a group", "GET", "/api/server/chat/" + encoded,
          [&] {
              chat(hostile, ContactType::GROUP);
              run(UpdateGroupInfoAction({ .groupId = hostile }));
          } },
        { "a personal id", "GET", "/api/server/user/" + encoded,
          [&] {
              chat(hostile);
              run(ActualizeContactPersonalIdAction({ .serverId = hostile }));
          } },
        { "a temporary contact", "GET", "/api/server/user/" + encoded,
          [&] {
              run(LoadTemporaryContactAction({ .ids = { hostile } }));
          } },
        { "an avatar", "GET", "/api/server/user/avatar/" + encoded,
          [&] {
              // The contact is an ordinary one here; only the avatar id has the awkward
              // characters.
              chat(kPerson);
              run(UpdateAvatarAction({ .serverId = kPerson, .avatarId = hostile }));
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList gone { hostile };
        // The contact goes from the database and the store, so no case finds the group or person
        // that an earlier one stored under the same id.
        await(ContactDAO().deleteList(gone));
        store->dispatch(DeleteContactsReducer({ .ids = gone }));
        gateway.clearLog();
        c.dispatch();
        // Some of them only start their request.
        EXPECT_TRUE(pumpUntil([&] {
            for (const GatewayRequest &r : gateway.requests(c.method)) {
                if (r.rawPath == c.path)
                    return true;
            }
            return false;
        }));
        // Covers every logged request, whatever its method, so a side request with the id left
        // unencoded fails the case too.
        for (const GatewayRequest &r : gateway.requests())
            EXPECT_FALSE(r.rawPath.contains("a/../b")) << r.rawPath.toStdString();
    }
}

} // namespace
} // namespace vx::test
