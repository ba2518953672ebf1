/*
 * Runs the block, mute and list synchronisation actions against a simulated gateway and then
 * compares the places that have to agree: the stored contact row, the contact in the store and the
 * gateway's own block and mute lists. Tests seed these places separately, often so that they
 * disagree, because the actions are judged by which side wins. Completion callbacks are counted to
 * show that a run completes exactly once, even with several contacts or a failing call. Where the
 * number or body of requests matters, the gateway's log is cleared just before the run under test.
 */
#include "contact_fixture.h"

#include "actions/contacts/blocking_actions.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QFileInfo>

namespace vx::test {
namespace {

class BlockingTest : public ContactActionTest
{
protected:
    // Adds a gateway account only when the id has none, so calling it twice with one id goes
    // straight to storing the contact again; the stale toggle test depends on that. Tests that
    // need the service's block or mute lists to match set them through service().
    ContactState contact(const QString &id, ContactType type, Json options = Json::object())
    {
        if (!gateway.model().accountByServerId(id))
            gateway.model().addAccount(QStringLiteral("user-") + id, id);
        return storeContact(contactRow(id, type, options));
    }
    // Keeps the order of the store's list, so comparing the result with a literal list checks the
    // order as well as the ids.
    QStringList blockedList() const
    {
        QStringList ids;
        for (const ContactRef &c : store->state().contactList.blocked)
            ids.append(c->serverId);
        return ids;
    }
    // Another device of the account changes the service's lists directly.
    gateway::ContactsModel &service() { return gateway.model().contacts(); }
    // The row must exist, as it is dereferenced. A missing option comes back as null, which equals
    // neither true nor false, so a check for false also proves that the option was written.
    Json muted(const QString &id) { return row(id)->getOptions().value("isMuted", Json()); }
};

TEST_F(BlockingTest, BlockingAndUnblockingSetTheTypeAskedForInOneCallEach)
{
    const ContactState person = contact(QStringLiteral("p1"), ContactType::PERSON);
    const ContactState blocked = contact(QStringLiteral("p2"), ContactType::BLOCKED);
    service().block(kServerId, QStringLiteral("p2"));
    // Together with the block on the service and the BLOCKED row, this makes p2 blocked in all
    // three places before the run.
    store->dispatch(UpdateBlockedContactListReducer({ .add = QList<ContactState> { blocked } }));
    int completed = 0;
    gateway.clearLog();
    // One contact of each kind in a single run: p1 is shown as PERSON and has to be blocked by the
    // POST, p2 is shown as BLOCKED and has to be unblocked by the DELETE.
    run(ToggleBlockContactsAction({ .contacts = { person, blocked }, .onComplete = [&] {
                                       ++completed;
                                   } }));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/contacts/restriction")), 1);
    EXPECT_EQ(gateway.count("DELETE", QStringLiteral("/api/server/contacts/restriction")), 1);
    EXPECT_EQ(row(QStringLiteral("p1"))->type, QStringLiteral("BLOCKED"));
    EXPECT_EQ(row(QStringLiteral("p2"))->type, QStringLiteral("PERSON"));
    EXPECT_EQ(stateOf(QStringLiteral("p1"))->type, ContactType::BLOCKED);
    // p2 was put into this list above, so the single id shows both that p1 was added and that p2
    // was removed.
    EXPECT_EQ(blockedList(), QStringList { "p1" });
    EXPECT_TRUE(service().isBlocked(kServerId, QStringLiteral("p1")));
    EXPECT_FALSE(service().isBlocked(kServerId, QStringLiteral("p2")));
}

// The screen's contact may be stale: another device, or the first of two clicks, changed the
// row already. The value asked for is set, never the flip of the stored one.
TEST_F(BlockingTest, AStaleToggleNeverInvertsTheStoredValue)
{
    // In each case the expected value is the opposite of the shown type and equal to the stored
    // one, so a correct run leaves the row as it is.
    const struct
    {
        const char *name;
        ContactType shown;
        ContactType stored;
        QString expected;
    } cases[] = {
        { "blocked elsewhere, block clicked", ContactType::PERSON, ContactType::BLOCKED,
          "BLOCKED" },
        { "unblocked elsewhere, unblock clicked", ContactType::BLOCKED, ContactType::PERSON,
          "PERSON" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Kept as a copy from before the second store, which makes it the stale contact that the
        // action receives. In the first case it says PERSON while the row says BLOCKED: the
        // request is to block, so the row stays BLOCKED, where a flip of the row would give
        // PERSON.
        const ContactState shown = contact(QStringLiteral("p1"), c.shown);
        contact(QStringLiteral("p1"), c.stored);
        run(ToggleBlockContactsAction({ .contacts = { shown } }));
        EXPECT_EQ(row(QStringLiteral("p1"))->type, c.expected);
        EXPECT_EQ(enumText(stateOf(QStringLiteral("p1"))->type.value()), c.expected);
    }
    // A double click on mute: both runs leave the chat muted.
    const ContactState chat = contact(QStringLiteral("p3"), ContactType::PERSON);
    // Both runs get the same copy, in which the chat is not muted yet, so both ask for muting.
    run(ToggleMuteContactsAction({ .contacts = { chat } }));
    run(ToggleMuteContactsAction({ .contacts = { chat } }));
    EXPECT_EQ(muted(QStringLiteral("p3")), true);
    EXPECT_TRUE(service().isMuted(kServerId, QStringLiteral("p3")));
}

TEST_F(BlockingTest, UnblockingAUserKnownOnlyFromTheBlockedListStoresNothing)
{
    gateway.model().addAccount(QStringLiteral("user-x"), QStringLiteral("x"));
    service().block(kServerId, QStringLiteral("x"));
    // Built directly and not through contact(), so that the user is in the store's blocked list
    // but has no row in the database.
    const ContactState listed = ContactState::fromResponse(QStringLiteral("x"), std::nullopt,
                                                           QStringLiteral("X"), std::nullopt);
    store->dispatch(UpdateBlockedContactListReducer({ .add = QList<ContactState> { listed } }));
    run(ToggleBlockContactsAction({ .contacts = { listed } }));
    EXPECT_TRUE(blockedList().isEmpty());
    // Unblocking must not create a contact row as a side effect.
    EXPECT_FALSE(row(QStringLiteral("x")));
    EXPECT_FALSE(service().isBlocked(kServerId, QStringLiteral("x")));
}

TEST_F(BlockingTest, AFailedFirstCallStillMakesTheSecondAndCompletesOnce)
{
    const ContactState person = contact(QStringLiteral("p1"), ContactType::PERSON);
    const ContactState blocked = contact(QStringLiteral("p2"), ContactType::BLOCKED);
    // Only the POST fails, so blocking p1 is refused while the DELETE for p2 can still succeed.
    gateway.fail("POST", QStringLiteral("/api/server/contacts/restriction"), Fault::logical(40300));
    int completed = 0;
    run(ToggleBlockContactsAction({ .contacts = { person, blocked }, .onComplete = [&] {
                                       ++completed;
                                   } }));
    EXPECT_EQ(completed, 1);
    // p1 keeps its old type because its call failed; p2 changes because the calls are independent
    // of each other.
    EXPECT_EQ(row(QStringLiteral("p1"))->type, QStringLiteral("PERSON"));
    EXPECT_EQ(row(QStringLiteral("p2"))->type, QStringLiteral("PERSON"));
    // Comparing the whole list also proves that the failure is reported once and not once for each
    // contact.
    EXPECT_EQ(notices->toasts, QStringList { "No connection to server" });
}

TEST_F(BlockingTest, MutingSendsTheSenderTypeOfTheChat)
{
    // The expected type is what the request entry has to carry. Null for the static entry matches
    // an entry whose type is absent or null, since the lookup below falls back to null.
    const struct
    {
        const char *name;
        ContactType type;
        Json expected;
    } cases[] = { { "a person", ContactType::PERSON, "CONTACT" },
                  { "a group", ContactType::GROUP, "GROUP_CHAT" },
                  { "an archived group", ContactType::GROUP_ARCHIVED, "GROUP_CHAT" },
                  { "a static entry", ContactType::STATIC, Json() } };
    // Numbers the chats c1 to c4, so that no case meets the row or mute entry of an earlier one.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ContactState chat = contact(QStringLiteral("c%1").arg(++n), c.type);
        gateway.clearLog();
        run(ToggleMuteContactsAction({ .contacts = { chat } }));
        const QList<GatewayRequest> sent = gateway.requests(
            "POST", QStringLiteral("/api/server/contacts/notification/restriction"));
        ASSERT_EQ(sent.size(), 1);
        // The body is a JSON array with one entry for each muted chat; the size check above
        // guarantees that there is a request to read.
        const Json entry = Json::parse(sent.first().body.toStdString()).at(0);
        EXPECT_EQ(entry.value("type", Json()), c.expected);
        EXPECT_EQ(muted(chat.serverId), true);
        // And back.
        run(ToggleMuteContactsAction({ .contacts = { *stateOf(chat.serverId) } }));
        // The second run was given the contact as the store holds it now. The older copy still
        // says unmuted and would have asked for muting again.
        EXPECT_EQ(muted(chat.serverId), false);
        EXPECT_FALSE(service().isMuted(kServerId, chat.serverId));
    }
}

TEST_F(BlockingTest, TheServicesBlockedListIsTheReference)
{
    contact(QStringLiteral("p1"), ContactType::PERSON);
    contact(QStringLiteral("p2"), ContactType::BLOCKED);
    gateway.model().addAccount(QStringLiteral("user-s"), QStringLiteral("stranger"));
    // The stranger's picture exists only on the service, so it has to be downloaded.
    gateway.model().account(QStringLiteral("stranger"))->avatarRefId
        = gateway.model().storeAvatar("stranger picture");
    // p1's picture already has a file on disk, so it must not be requested. This is what makes the
    // request count below come to one.
    gateway.model().account(QStringLiteral("p1"))->avatarRefId = QStringLiteral("cached-avatar");
    writeAvatarFile(QStringLiteral("cached-avatar"), "here already");
    // Another device blocked p1 and the stranger and unblocked p2.
    service().block(kServerId, QStringLiteral("p1"));
    service().block(kServerId, QStringLiteral("stranger"));
    // The store still lists p2 as blocked while the service does not, so the run also has to
    // remove an entry.
    store->dispatch(UpdateBlockedContactListReducer(
        { .add = QList<ContactState> { *stateOf(QStringLiteral("p2")) } }));
    int completed = 0;
    gateway.clearLog();
    run(UpdateBlockedContactListAction({ .loadAvatars = true, .onComplete = [&] {
                                            ++completed;
                                        } }));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(row(QStringLiteral("p1"))->type, QStringLiteral("BLOCKED"));
    EXPECT_EQ(row(QStringLiteral("p2"))->type, QStringLiteral("PERSON"));
    EXPECT_EQ(blockedList(), (QStringList { "p1", "stranger" }));
    // A blocked user without a contact appears in the list only; no row is made for them.
    EXPECT_FALSE(row(QStringLiteral("stranger")));
    const QString strangerAvatar = gateway.model().account(QStringLiteral("stranger"))->avatarRefId;
    // The download may still be running when the action completes, so the file is checked only
    // after the task has ended.
    waitForTask(strangerAvatar);
    EXPECT_TRUE(QFileInfo::exists(avatarPath(strangerAvatar)));
    int avatarRequests = 0;
    for (const GatewayRequest &r : gateway.requests("GET"))
        avatarRequests += r.path().startsWith(QStringLiteral("/api/server/user/avatar/")) ? 1 : 0;
    EXPECT_EQ(avatarRequests, 1);

    // An empty list (the service's "not found") empties the blocked list.
    service().unblock(kServerId, QStringLiteral("p1"));
    service().unblock(kServerId, QStringLiteral("stranger"));
    run(UpdateBlockedContactListAction());
    EXPECT_TRUE(blockedList().isEmpty());
    EXPECT_EQ(row(QStringLiteral("p1"))->type, QStringLiteral("PERSON"));

    // A failure changes nothing and still completes.
    gateway.fail("GET", QStringLiteral("/api/server/contacts/restriction/senders"),
                 Fault::logical(40300));
    // Counts from zero again, as the first run has already raised it to one.
    completed = 0;
    run(UpdateBlockedContactListAction({ .onComplete = [&] {
        ++completed;
    } }));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(notices->toasts.isEmpty());
}

TEST_F(BlockingTest, TheMutedSynchronisationWritesOnlyContactsThatDisagree)
{
    contact(QStringLiteral("m1"), ContactType::PERSON);
    // The service gets no mute entry for m2, so its absence there has to turn this stored true
    // into false.
    contact(QStringLiteral("m2"), ContactType::PERSON, Json { { "isMuted", true } });
    contact(QStringLiteral("m3"), ContactType::GROUP, Json { { "isMuted", true } });
    // Another device muted m1 and unmuted m2; m3 agrees.
    service().mute(kServerId, { QStringLiteral("m1"), QStringLiteral("CONTACT") });
    service().mute(kServerId, { QStringLiteral("m3"), QStringLiteral("GROUP_CHAT") });
    // Holds on to the object from before the run, so that its identity can be compared afterwards.
    const ContactRef agreeing = store->state().contactList.findById(QStringLiteral("m3")).value();
    run(UpdateMutedContactsAction());
    EXPECT_EQ(muted(QStringLiteral("m1")), true);
    EXPECT_EQ(muted(QStringLiteral("m2")), false);
    EXPECT_EQ(stateOf(QStringLiteral("m1"))->getOptionsOrDefault("isMuted"), true);
    EXPECT_EQ(stateOf(QStringLiteral("m2"))->getOptionsOrDefault("isMuted"), false);
    // Equal values would not be enough here: the same object shows that m3 was not replaced in the
    // store.
    EXPECT_TRUE(
        store->state().contactList.findById(QStringLiteral("m3")).value().isSameObject(agreeing));
}

} // namespace
} // namespace vx::test
