// ContactsHttpAPI over the gateway's contacts service: invitations, deleting, blocking, muting
// and online status, with two accounts where what one does shows on the other.
#include "api_fixture.h"
#include "sample_accounts.h"

#include "http/contacts_http_api.h"
#include "http/user_http_api.h"
#include "modules/service_registry.h"

namespace vx::test {
namespace {

// Adds Bob as a second signed-in account. The API functions are static, so actAs decides whose
// client they use, and actAs(nullptr) goes back to the fixture's account. Tests act through the
// API and then read the result from model() and from the messages queued for each account.
class ContactsApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        // Comes first because signIn and the gateway's accounts build on what the base fixture
        // sets up.
        ApiTest::SetUp();
        bob = signIn(kBob, QStringLiteral("user-2"));
        // Gives the accounts names that can be recognized when the gateway hands out their public
        // data, as in the blocked list.
        gateway.model().account(kServerId)->alias = QStringLiteral("Alice");
        gateway.model().account(kBob)->alias = QStringLiteral("Bob");
    }

    // The gateway's own record of invitations, contacts, blocks and mutes, read directly so that a
    // check does not depend on another API call.
    gateway::ContactsModel &model() { return gateway.model().contacts(); }

    static InviteData invitation()
    {
        // Built anew on each call with equal values, so a test can send one and compare what
        // arrived with another. The field without a value must be missing from the JSON, not null.
        return InviteData { QStringLiteral("Alice"), std::nullopt, QStringLiteral("RSA(key)"),
                            QStringLiteral("RSA-own(key)"), QStringLiteral("alice-7") };
    }

    // The fixture's account invites Bob and Bob accepts.
    void becomeContacts()
    {
        // Both messages of this exchange stay queued, INVITE for Bob and INVITE_ACCEPT for the
        // fixture's account, so a test that counts those types has to include them.
        await(ContactsHttpAPI::sendInvites({ { kBob, invitation() } }, calls.failure(),
                                           calls.value(&answer)));
        actAs(bob.get());
        await(ContactsHttpAPI::acceptInvite({ { kServerId, QString() } }, calls.failure(),
                                            calls.value(&answer)));
        actAs(nullptr);
        // A failed ASSERT returns from the function it stands in, which is why this helper has to
        // return void.
        ASSERT_EQ(calls.log, QStringList({ "success", "success" }));
        ASSERT_TRUE(model().isContact(kServerId, kBob));
        // Lets the test's own expectations on the log start from an empty one.
        calls.clear();
    }

    std::unique_ptr<BaseHttpClient> bob;
    // The ids the gateway could not serve, as sendInvites and acceptInvite report them. An empty
    // list means all were served; no value means that the success callback never ran.
    std::optional<QStringList> answer;
};

// Follows one invitation from sending to the contact's online status, switching between the two
// accounts. Later steps rely on the earlier ones: accepting needs the invitation, and the status
// is answered only to contacts.
TEST_F(ContactsApiTest, InvitedAccountAcceptsAndBothSeeEachOther)
{
    await(ContactsHttpAPI::sendInvites({ { kBob, invitation() } }, calls.failure(),
                                       calls.value(&answer)));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(answer, QStringList()) << "delivered to everybody";

    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/contacts/invite"));
    ASSERT_EQ(sent.size(), 1);
    // The invitation is turned into text and stored as the value for Bob's id, so it is JSON
    // inside a JSON string. The metadata is nested the same way and has to be parsed a second time
    // below.
    const InviteRequest expected = InviteRequest::create(
        OrderedMap<QString> { { kBob, json::toText(invitation()) } }, QStringLiteral("3.2.1"));
    EXPECT_EQ(sent[0].body, json::toText(expected).toUtf8()) << "the mapper's layout";
    EXPECT_EQ(json::parse(sent[0].json()["metadata"].get<std::string>()),
              (Json { { "client-version", "3.2.1" } }));

    // Bob's server messages hold the invitation with its data as content.
    const auto invites = queued(kBob, "INVITE");
    ASSERT_EQ(invites.size(), 1);
    EXPECT_EQ(invites[0]["sender"], kServerId.toStdString());
    EXPECT_EQ(invites[0]["receiver"], kBob.toStdString());
    EXPECT_EQ(json::fromText<InviteData>(invites[0]["content"].get<std::string>()), invitation());
    EXPECT_FALSE(json::parse(invites[0]["content"].get<std::string>()).contains("avatarId"));
    EXPECT_EQ(invites[0]["metadata"]["client-version"], "3.2.1");
    // The arguments are inviter, then invitee. Until Bob answers there is an invitation but no
    // contact.
    EXPECT_TRUE(model().hasInvitation(kServerId, kBob));
    EXPECT_FALSE(model().isContact(kServerId, kBob));

    // Bob accepts; the inviter is told, and both are contacts.
    calls.clear();
    actAs(bob.get());
    // The key names the inviter being answered, and the value "half" travels unchanged into the
    // content of the INVITE_ACCEPT message.
    await(ContactsHttpAPI::acceptInvite({ { kServerId, QStringLiteral("half") } }, calls.failure(),
                                        calls.value(&answer)));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(answer, QStringList());
    const auto accepted = queued(kServerId, "INVITE_ACCEPT");
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted[0]["sender"], kBob.toStdString());
    EXPECT_EQ(accepted[0]["content"], "half");
    // One acceptance creates the contact in both directions and uses up the invitation.
    EXPECT_TRUE(model().isContact(kServerId, kBob));
    EXPECT_TRUE(model().isContact(kBob, kServerId));
    EXPECT_FALSE(model().hasInvitation(kServerId, kBob));

    // Bob comes online; the inviter sees it and Bob's public data.
    await(ContactsHttpAPI::showOnlineStatus());
    // Moves the time on before Bob announces himself, so a last visit kept from an earlier step
    // would not equal the clock's value below.
    clock.advance(5000ms);
    await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE, { kServerId },
                                                           calls.failure()));
    actAs(nullptr);
    std::optional<QHash<QString, StatusDO>> statuses;
    calls.clear();
    await(ContactsHttpAPI::getStatuses({ kBob }, calls.failure(), calls.value(&statuses)));
    ASSERT_EQ(calls.log, QStringList { "success" });
    // QHash::value returns a default-made entry for a missing key, so the presence of the key is
    // checked first.
    ASSERT_TRUE(statuses->contains(kBob));
    EXPECT_EQ(statuses->value(kBob).status, OnlineStatusType::ONLINE);
    EXPECT_EQ(statuses->value(kBob).lastVisit, clock.nowMs());

    std::optional<ContactDO> row;
    calls.clear();
    // UserHttpAPI::getInfo takes the success callback first and the failure callback second, the
    // reverse of the contact calls.
    await(UserHttpAPI::getInfo(kBob, calls.value(&row), calls.failure()));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(row->alias, QStringLiteral("Bob"));
}

// Accepting where no invitation is pending is no failure of the call: the ids concerned come back
// in the answer.
TEST_F(ContactsApiTest, AcceptingAgainOrWithoutInvitationIsListed)
{
    becomeContacts();
    actAs(bob.get());
    // The first id is already a contact, its invitation used up by becomeContacts; the second
    // never sent one. Both are returned in the order of the request.
    await(ContactsHttpAPI::acceptInvite({ { kServerId, QString() }, { "stranger", QString() } },
                                        calls.failure(), calls.value(&answer)));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(answer, QStringList({ kServerId, QStringLiteral("stranger") }));
    // The one message comes from becomeContacts; the repeated acceptance adds none.
    EXPECT_EQ(queued(kServerId, "INVITE_ACCEPT").size(), 1) << "told only once";
}

// Three receivers stand for three reasons: one has blocked the sender, one has no account and one
// is the sender itself. The call still succeeds and lists them in the order given.
TEST_F(ContactsApiTest, InvitationsThatCannotBeDeliveredAreListed)
{
    // Bob has blocked the fixture's account: its invitation does not reach him.
    actAs(bob.get());
    await(ContactsHttpAPI::blockContacts({ kServerId }, calls.failure(), calls.done()));
    actAs(nullptr);
    calls.clear();
    await(ContactsHttpAPI::sendInvites(
        { { kBob, invitation() }, { "nobody", invitation() }, { kServerId, invitation() } },
        calls.failure(), calls.value(&answer)));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(answer, QStringList({ kBob, QStringLiteral("nobody"), kServerId }));
    // Bob learns nothing of the attempt; only the sender sees his id in the answer.
    EXPECT_TRUE(queued(kBob, "INVITE").isEmpty());
}

TEST_F(ContactsApiTest, RejectionEndsTheInvitationOnBothSides)
{
    await(ContactsHttpAPI::sendInvites({ { kBob, invitation() } }, calls.failure(),
                                       calls.value(&answer)));
    actAs(bob.get());
    // There is no invitation from "y", yet the call reports success. Unlike acceptInvite, it
    // returns no list of ids that had none.
    await(ContactsHttpAPI::rejectInvite({ kServerId, QStringLiteral("y") }, calls.failure(),
                                        calls.done()));
    EXPECT_EQ(calls.log, QStringList({ "success", "success" }));
    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/contacts/reject"));
    ASSERT_EQ(sent.size(), 1);
    // The ids passed as a list are sent as an object whose values are empty texts, the same form
    // that an invitation uses.
    EXPECT_EQ(sent[0].json()["receivers"], (Json { { kServerId.toStdString(), "" }, { "y", "" } }));
    EXPECT_EQ(sent[0].body,
              json::toText(InviteRequest::rejection({ kServerId, QStringLiteral("y") },
                                                    QStringLiteral("3.2.1")))
                  .toUtf8());

    // Only the side that did not act is told: the inviter here, the invitee in the second half.
    const auto rejected = queued(kServerId, "INVITE_REJECT");
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0]["sender"], kBob.toStdString());
    EXPECT_FALSE(model().hasInvitation(kServerId, kBob));
    EXPECT_FALSE(model().isContact(kServerId, kBob));

    // The inviter may withdraw an invitation too; the invitee is told.
    actAs(nullptr);
    // An earlier rejection does not stand in the way of a new invitation between the same
    // accounts.
    await(ContactsHttpAPI::sendInvites({ { kBob, invitation() } }, calls.failure(),
                                       calls.value(&answer)));
    // The same call serves the inviter, who names the invitee instead. Who acts decides which side
    // of the invitation is meant.
    await(ContactsHttpAPI::rejectInvite({ kBob }, calls.failure(), calls.done()));
    // Bob's own rejection above queued nothing for himself, so the only message is the one about
    // the withdrawal.
    EXPECT_EQ(queued(kBob, "INVITE_REJECT").size(), 1);
    EXPECT_FALSE(model().hasInvitation(kServerId, kBob));
}

// One side deletes and the contact ends in both directions; each side gets a message that names
// the contact it has lost.
TEST_F(ContactsApiTest, DeletedContactIsToldAndGone)
{
    becomeContacts();
    await(ContactsHttpAPI::deleteContacts({ kBob }, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "success" });
    // The body is a bare JSON array of ids, without an object around it.
    EXPECT_EQ(gateway.requests("DELETE", QStringLiteral("/api/server/contacts"))[0].body,
              QByteArray(R"(["server-2"])"));
    EXPECT_FALSE(model().isContact(kServerId, kBob));
    EXPECT_FALSE(model().isContact(kBob, kServerId));

    const auto told = queued(kBob, "CONTACT_DELETE");
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0]["sender"], kServerId.toStdString());
    // For Bob the lost contact is the account that deleted him, so his content is ["server-1"],
    // while the copy for the own devices says ["server-2"].
    EXPECT_EQ(json::parse(told[0]["content"].get<std::string>()),
              Json::array({ kServerId.toStdString() }));
    // The own devices learn what was deleted.
    const auto own = queued(kServerId, "CONTACT_DELETE");
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0]["sender"], kServerId.toStdString());
    EXPECT_EQ(json::parse(own[0]["content"].get<std::string>()), Json::array({ "server-2" }));

    // A former contact's status is not answered any more.
    std::optional<QHash<QString, StatusDO>> statuses;
    // Asking for Bob is still no error; he is left out of the answer, so the success callback gets
    // an empty map.
    await(ContactsHttpAPI::getStatuses({ kBob }, calls.failure(), calls.value(&statuses)));
    ASSERT_TRUE(statuses);
    EXPECT_TRUE(statuses->isEmpty());
}

// Blocking works in one direction only and can be undone. The list is read before, during and
// after, so that each change shows against the state before it.
TEST_F(ContactsApiTest, BlockingShowsInTheBlockedList)
{
    becomeContacts();
    std::optional<QList<ContactInfoResponse>> blocked;
    await(ContactsHttpAPI::getBlockedContacts(calls.failure(), calls.value(&blocked)));
    ASSERT_EQ(calls.log, QStringList { "success" });
    // An optional without a value would not equal an empty list, so this also shows that the
    // success callback delivered the list.
    EXPECT_EQ(blocked, QList<ContactInfoResponse>()) << "the gateway's 40400 is an empty list";

    calls.clear();
    await(ContactsHttpAPI::blockContacts({ kBob }, calls.failure(), calls.done()));
    await(ContactsHttpAPI::getBlockedContacts(calls.failure(), calls.value(&blocked)));
    EXPECT_EQ(calls.log, QStringList({ "success", "success" }));
    ASSERT_EQ(blocked->size(), 1);
    EXPECT_EQ(blocked->at(0).serverId, kBob);
    EXPECT_EQ(blocked->at(0).alias, QStringLiteral("Bob"));
    // The list describes other accounts and must come without a private key for them.
    EXPECT_FALSE(blocked->at(0).privateKey);
    // The arguments are the blocking account, then the blocked one; the reverse direction stays
    // open.
    EXPECT_TRUE(model().isBlocked(kServerId, kBob));
    EXPECT_FALSE(model().isBlocked(kBob, kServerId));
    const auto own = queued(kServerId, "CONTACT_BLOCK");
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(json::parse(own[0]["content"].get<std::string>()), Json::array({ "server-2" }));
    EXPECT_TRUE(queued(kBob, "CONTACT_BLOCK").isEmpty()) << "the blocked one is not told";

    calls.clear();
    await(ContactsHttpAPI::unblockContacts({ kBob }, calls.failure(), calls.done()));
    await(ContactsHttpAPI::getBlockedContacts(calls.failure(), calls.value(&blocked)));
    EXPECT_EQ(calls.log, QStringList({ "success", "success" }));
    EXPECT_TRUE(blocked->isEmpty());
    EXPECT_FALSE(model().isBlocked(kServerId, kBob));
    // The account's own inbox gets a message for unblocking just as it did for blocking.
    EXPECT_EQ(queued(kServerId, "CONTACT_UNBLOCK").size(), 1);
    EXPECT_EQ(
        gateway.requests("DELETE", QStringLiteral("/api/server/contacts/restriction"))[0].body,
        QByteArray(R"(["server-2"])"));

    // Blocking somebody the service does not know changes nothing.
    calls.clear();
    // The known id comes first and still ends up unblocked, so one unknown id must stop the whole
    // list from being applied, not just its own entry.
    await(ContactsHttpAPI::blockContacts({ kBob, QStringLiteral("nobody") }, calls.failure(),
                                         calls.done()));
    EXPECT_EQ(calls.log, QStringList { "failure:NotFoundException" });
    EXPECT_FALSE(model().isBlocked(kServerId, kBob));
}

// Muting covers contacts and groups alike, keeps an optional type with each entry and is announced
// to the account's own inbox.
TEST_F(ContactsApiTest, Muting)
{
    std::optional<QList<MutedNotificationData>> muted;
    await(ContactsHttpAPI::getMutedContacts(calls.failure(), calls.value(&muted)));
    EXPECT_EQ(muted, QList<MutedNotificationData>()) << "the gateway's 40400 is an empty list";

    // One entry of each type and one without a type. The comma inside the last id is there for the
    // unmuting below, where ids are joined with commas in the path.
    const QList<MutedNotificationData> entries {
        { kBob, SenderType::CONTACT },
        { QStringLiteral("group-1"), SenderType::GROUP_CHAT },
        { QStringLiteral("a,b"), std::nullopt },
    };
    await(ContactsHttpAPI::muteContacts(entries, calls.failure(), calls.done()));
    await(ContactsHttpAPI::getMutedContacts(calls.failure(), calls.value(&muted)));
    // Three entries because the first, empty listing was logged as a success as well.
    EXPECT_EQ(calls.log, QStringList({ "success", "success", "success" }));
    // The entries come back in the order sent, and the missing type is still missing, not filled
    // in.
    EXPECT_EQ(muted, entries);
    EXPECT_EQ(
        gateway.requests("POST", QStringLiteral("/api/server/contacts/notification/restriction"))[0]
            .json(),
        json::write(entries));
    const auto own = queued(kServerId, "DISABLE_NOTIFICATION");
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(json::fromText<QList<MutedNotificationData>>(own[0]["content"].get<std::string>()),
              entries);

    // Each id is encoded on its own, so "a,b" stays one id.
    calls.clear();
    await(ContactsHttpAPI::unmuteContacts({ QStringLiteral("a,b"), QStringLiteral("group-1") },
                                          calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "success" });
    const auto sent = gateway.requests("DELETE");
    ASSERT_EQ(sent.size(), 1);
    // The raw path is compared because a decoded one would read "a,b,group-1" and could be taken
    // for three ids. The comma within the id is sent as %2C, while the separator stays a plain
    // comma.
    EXPECT_EQ(sent[0].rawPath,
              QByteArray("/api/server/contacts/notification/restriction/a%2Cb,group-1"));
    // The ids stand in the path alone, unlike the other DELETE calls for contacts, which send them
    // as the body.
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_FALSE(model().isMuted(kServerId, QStringLiteral("a,b")));
    EXPECT_FALSE(model().isMuted(kServerId, QStringLiteral("group-1")));
    // The entry that was not named stays muted.
    EXPECT_TRUE(model().isMuted(kServerId, kBob));
    const auto unmuted = queued(kServerId, "ENABLE_NOTIFICATION");
    ASSERT_EQ(unmuted.size(), 1);
    EXPECT_EQ(json::parse(unmuted[0]["content"].get<std::string>()),
              Json::array({ "a,b", "group-1" }));
}

// Runs each contact call that takes a failure callback against a refusing gateway. The error has
// to arrive in the callback; if it were thrown, await would end the test.
TEST_F(ContactsApiTest, FailuresReachTheFailureCallback)
{
    using Call = std::function<QCoro::Task<>(Calls &)>;
    struct Case
    {
        const char *method;
        // The route as the gateway knows it. Where the ids are part of the path, {ids} stands for
        // whatever the call puts there.
        const char *pattern;
        Call call;
    };
    const Case cases[] = {
        { "POST", "/api/server/contacts/invite",
          [](Calls &c) {
              // Empty invitation data is enough, because the prepared fault decides the answer.
              return ContactsHttpAPI::sendInvites({ { kBob, InviteData {} } }, c.failure(),
                                                  [](QStringList) {});
          } },
        { "POST", "/api/server/contacts/accept",
          [](Calls &c) {
              return ContactsHttpAPI::acceptInvite({ { kBob, QString() } }, c.failure(),
                                                   [](QStringList) {});
          } },
        { "POST", "/api/server/contacts/reject",
          [](Calls &c) {
              return ContactsHttpAPI::rejectInvite({ kBob }, c.failure(), c.done());
          } },
        { "DELETE", "/api/server/contacts",
          [](Calls &c) {
              return ContactsHttpAPI::deleteContacts({ kBob }, c.failure(), c.done());
          } },
        { "POST", "/api/server/contacts/restriction",
          [](Calls &c) {
              return ContactsHttpAPI::blockContacts({ kBob }, c.failure(), c.done());
          } },
        { "DELETE", "/api/server/contacts/restriction",
          [](Calls &c) {
              return ContactsHttpAPI::unblockContacts({ kBob }, c.failure(), c.done());
          } },
        { "GET", "/api/server/contacts/restriction/senders",
          [](Calls &c) {
              return ContactsHttpAPI::getBlockedContacts(c.failure(),
                                                         [](QList<ContactInfoResponse>) {});
          } },
        { "POST", "/api/server/contacts/notification/restriction",
          [](Calls &c) {
              return ContactsHttpAPI::muteContacts({ { kBob, SenderType::CONTACT } }, c.failure(),
                                                   c.done());
          } },
        { "DELETE", "/api/server/contacts/notification/restriction/{ids}",
          [](Calls &c) {
              return ContactsHttpAPI::unmuteContacts({ kBob }, c.failure(), c.done());
          } },
        { "GET", "/api/server/contacts/notification/restriction/senders",
          [](Calls &c) {
              return ContactsHttpAPI::getMutedContacts(c.failure(),
                                                       [](QList<MutedNotificationData>) {});
          } },
        { "GET", "/api/server/contacts/v2/status/{ids}",
          [](Calls &c) {
              return ContactsHttpAPI::getStatuses({ kBob }, c.failure(),
                                                  [](QHash<QString, StatusDO>) {});
          } },
    };
    for (const Case &c : cases) {
        calls.clear();
        // Leaves each row with only its own fault, so a call that used a wrong path would not meet
        // one left from an earlier row.
        gateway.clearFaults();
        // The logical code 40300 is what the client turns into ForbiddenException.
        gateway.fail(c.method, QString::fromUtf8(c.pattern), Fault::logical(40300));
        await(c.call(calls));
        EXPECT_EQ(calls.log, QStringList { "failure:ForbiddenException" }) << c.pattern;
    }
}

// Shows how a status is put together from the last activity, the announced presence and the choice
// to be hidden, and that hiding covers the presence without erasing it.
TEST_F(ContactsApiTest, StatusesOfContacts)
{
    becomeContacts();
    // Gives "server-3" a real account, so it is missing from the answer for not being a contact,
    // not for being unknown.
    auto carol = signIn(QStringLiteral("server-3"), QStringLiteral("user-3"));
    // Bob has announced nothing yet, so the answer is OFFLINE with this time as his last visit.
    gateway.model().account(kBob)->lastActivityMs = 111;
    // Forgets earlier requests, so that the GET counted below is the one for the statuses.
    gateway.clearLog();

    std::optional<QHash<QString, StatusDO>> statuses;
    await(ContactsHttpAPI::getStatuses({ kBob, QStringLiteral("server-3") }, calls.failure(),
                                       calls.value(&statuses)));
    ASSERT_EQ(calls.log, QStringList { "success" });
    const auto sent = gateway.requests("GET");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/api/server/contacts/v2/status/server-2,server-3"));
    // The ids are sent twice, joined in the path and as a JSON array in the body, even though this
    // is a GET.
    EXPECT_EQ(sent[0].body, QByteArray(R"(["server-2","server-3"])"));
    EXPECT_EQ(statuses->size(), 1) << "only contacts are answered";
    EXPECT_EQ(statuses->value(kBob), (StatusDO { OnlineStatusType::OFFLINE, 111 }));

    // Hidden: offline, without last visit, whatever was announced.
    actAs(bob.get());
    // With an empty list nobody is named to be told, but the gateway still keeps the presence,
    // which shows once Bob is visible again.
    await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE, {},
                                                           calls.failure()));
    await(ContactsHttpAPI::hideOnlineStatus());
    actAs(nullptr);
    calls.clear();
    await(ContactsHttpAPI::getStatuses({ kBob }, calls.failure(), calls.value(&statuses)));
    EXPECT_EQ(calls.log, QStringList { "success" });
    // The last visit is missing altogether, not frozen at an old value.
    EXPECT_EQ(statuses->value(kBob), (StatusDO { OnlineStatusType::OFFLINE, std::nullopt }));

    actAs(bob.get());
    await(ContactsHttpAPI::showOnlineStatus());
    actAs(nullptr);
    await(ContactsHttpAPI::getStatuses({ kBob }, calls.failure(), calls.value(&statuses)));
    // Bob does not announce himself again; the ONLINE from before he was hidden applies once more.
    EXPECT_EQ(statuses->value(kBob).status, OnlineStatusType::ONLINE);
    // Showing is the PUT and hiding the DELETE on the same path, each used once here.
    EXPECT_EQ(gateway.count("PUT", QStringLiteral("/api/server/contacts/status")), 1);
    EXPECT_EQ(gateway.count("DELETE", QStringLiteral("/api/server/contacts/status")), 1);
}

// With no ids the call ends without a request and without either callback, so a caller must not
// wait for the success callback in this case.
TEST_F(ContactsApiTest, StatusesOfNobodyAskNothing)
{
    std::optional<QHash<QString, StatusDO>> statuses;
    await(ContactsHttpAPI::getStatuses({}, calls.failure(), calls.value(&statuses)));
    EXPECT_TRUE(calls.log.isEmpty());
    EXPECT_TRUE(gateway.requests("GET").isEmpty());
}

// The gateway's answer is successful as such and only its data varies, so a failure here comes
// from reading that data. One unreadable entry fails the whole answer: in "unknown status" the
// first entry is fine and is still not delivered.
TEST_F(ContactsApiTest, StatusAnswerThatDoesNotReadFailsTheCall)
{
    struct Case
    {
        const char *name;
        Json data;
        // No value means that the call has to fail; otherwise the exact map that the success
        // callback must receive.
        std::optional<QHash<QString, StatusDO>> expected;
    };
    // In the first row the later entry replaces the earlier one as a whole: the last visit 5 is
    // not carried over, so the result is ONLINE without a last visit. A missing last visit and a
    // null one read the same.
    const Case cases[] = {
        { "later entry wins",
          Json::array({ { { "contactId", "a" }, { "status", "OFFLINE" }, { "lastVisit", 5 } },
                        { { "contactId", "a" }, { "status", "ONLINE" } } }),
          QHash<QString, StatusDO> { { "a", { OnlineStatusType::ONLINE, std::nullopt } } } },
        { "null last visit",
          Json::array(
              { { { "contactId", "b" }, { "status", "OFFLINE" }, { "lastVisit", nullptr } } }),
          QHash<QString, StatusDO> { { "b", { OnlineStatusType::OFFLINE, std::nullopt } } } },
        { "unknown status",
          Json::array({ { { "contactId", "a" }, { "status", "ONLINE" } },
                        { { "contactId", "b" }, { "status", "AWAY" } } }),
          std::nullopt },
        { "qualified name is no exact name",
          Json::array({ { { "contactId", "a" }, { "status", "OnlineStatusType.ONLINE" } } }),
          std::nullopt },
        { "id no text", Json::array({ { { "contactId", 5 }, { "status", "ONLINE" } } }),
          std::nullopt },
        { "last visit no integer",
          Json::array({ { { "contactId", "a" }, { "status", "ONLINE" }, { "lastVisit", "5" } } }),
          std::nullopt },
        { "no list", Json::object(), std::nullopt },
        { "no data", nullptr, std::nullopt },
    };
    for (const Case &c : cases) {
        calls.clear();
        // Replaces the gateway's own answer, so the contact ids "a" and "b" need no accounts
        // behind them.
        gateway.fail("GET", QStringLiteral("/api/server/contacts/v2/status/{ids}"),
                     Fault::answer(GatewayReply::ok(c.data)));
        std::optional<QHash<QString, StatusDO>> statuses;
        await(ContactsHttpAPI::getStatuses({ QStringLiteral("a"), QStringLiteral("b") },
                                           calls.failure(), calls.value(&statuses)));
        // Covers both outcomes: after a failure the variable still has no value, because the
        // success callback was not called.
        EXPECT_EQ(statuses, c.expected) << c.name;
        EXPECT_EQ(calls.log,
                  c.expected ? QStringList { "success" }
                             : QStringList { "failure:JsonMappingException" })
            << c.name;
    }
}

// The online status calls split their errors: what goes wrong with the request is thrown to the
// caller, and only what fails before there is a request goes to the failure callback.
TEST_F(ContactsApiTest, OnlineStatusCallsLeaveRequestFailuresToTheCaller)
{
    // Neither id is a contact here, and the gateway accepts the announcement all the same.
    await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(
        OnlineStatusType::OFFLINE, { kBob, QStringLiteral("x") }, calls.failure()));
    // There is no success callback, so a call that went well leaves the log empty.
    EXPECT_TRUE(calls.log.isEmpty());
    const auto sent
        = gateway.requests("POST", QStringLiteral("/api/server/contacts/notification/status"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, QByteArray(R"({"status":"OFFLINE","contactIds":["server-2","x"]})"));
    EXPECT_EQ(model().presence(kServerId), QStringLiteral("OFFLINE"));

    // Before the first authorization: the request fails at once and nothing is sent.
    auto unsigned_ = makeClient();
    actAs(unsigned_.get());
    // Drops the announcement sent above, so the later check for no requests at all covers just the
    // three refused calls.
    gateway.clearLog();
    EXPECT_THROW(await(ContactsHttpAPI::showOnlineStatus()), NotAuthorizedException);
    EXPECT_THROW(await(ContactsHttpAPI::hideOnlineStatus()), NotAuthorizedException);
    EXPECT_THROW(await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE,
                                                                        {}, calls.failure())),
                 NotAuthorizedException);
    EXPECT_TRUE(calls.log.isEmpty()) << "a failed request is not a failure before it";
    EXPECT_TRUE(gateway.requests().isEmpty());

    actAs(nullptr);
    // Now the account is signed in and the request does go out, so the exception comes from the
    // gateway's answer: 40300 becomes ForbiddenException and, below, 40000 becomes
    // BadRequestException.
    gateway.fail("PUT", QStringLiteral("/api/server/contacts/status"), Fault::logical(40300));
    EXPECT_THROW(await(ContactsHttpAPI::showOnlineStatus()), ForbiddenException);
    gateway.fail("POST", QStringLiteral("/api/server/contacts/notification/status"),
                 Fault::logical(40000));
    EXPECT_THROW(await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE,
                                                                        {}, calls.failure())),
                 BadRequestException);

    // Without a transport to send with, the failure callback takes it and the call ends.
    ServiceRegistry::instance().reset();
    // The emptied registry stays that way for the rest of the test, so this step has to remain the
    // last one.
    await(ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE, {},
                                                           calls.failure()));
    // The log was empty until now, since the exceptions above never went through the callback;
    // this is its first and only entry.
    EXPECT_EQ(calls.log, QStringList { "failure:ServiceUnavailableException" });
}

// Sends bodies straight through the client, because the typed parameters of ContactsHttpAPI could
// not produce most of them. Each must be refused with BadRequestException and leave no trace in
// the model.
TEST_F(ContactsApiTest, GatewayRefusesBodiesItCannotUse)
{
    struct Case
    {
        HttpRequestType type;
        // Relative to the prefix that the client puts in front: "contacts/invite" is the route
        // "/api/server/contacts/invite" elsewhere.
        const char *path;
        QByteArray body;
    };
    // The rows cover missing keys, values of a wrong type, an array in place of an object and the
    // reverse, unknown names and text that is not JSON. The body ["server-1"] is well formed but
    // would make the account block itself.
    const Case cases[] = {
        { HttpRequestType::POST, "contacts/invite", R"({"metadata":"{}"})" },
        { HttpRequestType::POST, "contacts/invite", R"({"receivers":{"server-2":5}})" },
        { HttpRequestType::POST, "contacts/accept", R"({"receivers":[]})" },
        { HttpRequestType::DELETE, "contacts", R"({"ids":["server-2"]})" },
        { HttpRequestType::POST, "contacts/restriction", R"([5])" },
        { HttpRequestType::POST, "contacts/restriction", R"(["server-1"])" },
        { HttpRequestType::POST, "contacts/notification/restriction", R"([{"type":"CONTACT"}])" },
        { HttpRequestType::POST, "contacts/notification/restriction",
          R"([{"serverId":"server-2","type":"PERSON"}])" },
        { HttpRequestType::POST, "contacts/notification/status",
          R"({"status":"AWAY","contactIds":[]})" },
        { HttpRequestType::POST, "contacts/notification/status", R"({"status":"ONLINE"})" },
        { HttpRequestType::PUT, "user", R"({"alias":5})" },
        { HttpRequestType::PUT, "user", "not json" },
    };
    for (const Case &c : cases) {
        // Only BadRequestException is caught, so an exception of another type ends the test as a
        // failure. A body that is accepted is reported with its path, and the remaining rows still
        // run.
        try {
            await(
                client->authenticatedData(c.type, QString::fromUtf8(c.path), RequestBody(c.body)));
            ADD_FAILURE() << c.path << " accepted " << c.body.constData();
        } catch (const BadRequestException &) {
        }
    }
    // Matches the refused rows: no block of oneself, no mute of Bob by the entry with an unknown
    // type, and no invitation waiting for him.
    EXPECT_FALSE(model().isBlocked(kServerId, kServerId));
    EXPECT_FALSE(model().isMuted(kServerId, kBob));
    EXPECT_TRUE(gateway.model().pendingMessages(kBob).isEmpty());
}

} // namespace
} // namespace vx::test
