/*
 * Checks how contact invitations are sent, accepted, rejected and blocked by running the actions
 * against a model gateway and then comparing database rows, store state, queued messages and
 * callbacks. The base fixture holds two RSA key pairs, the own one and the invitee's, so a test
 * can open either copy of an invitation's key. The second fixture adds another account with its
 * own database, store and client and swaps the registered services between the two. Its helpers
 * leave the account they ran for active, so a test has to activate the account whose rows it wants
 * to read next.
 */
#include "contact_fixture.h"

#include "actions/contacts/invitation_actions.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "http/message_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QRegularExpression>

namespace vx::test {
namespace {

// The other account of these tests: the invitee when the own account invites, the inviter when it
// answers, and Bob in the two-account tests.
const QString kInvitee = QStringLiteral("server-2");

// The length counts hex digits, not bytes: 128 for a full pair key, 64 for a half. Upper-case
// digits do not pass, and neither does an empty string, since the pattern wants at least one
// digit.
bool isKey(const QString &key, int length)
{
    // Static, so the pattern is built at the first call and reused by the later ones.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    return key.size() == length && hex.match(key).hasMatch();
}

// Puts both accounts with their public keys on the gateway and keeps both private keys at hand, so
// a test can play the sender or the receiver of an invitation.
class InvitationTest : public ContactActionTest
{
protected:
    void SetUp() override
    {
        ContactActionTest::SetUp();
        own = await(VantreluxCryptoUtils::generateKeyPair());
        peer = await(VantreluxCryptoUtils::generateKeyPair());
        // The PEM text is the form the gateway accounts hold and decryptInvitationKey() takes, so
        // the tests work with these strings and not with the key objects.
        ownPublic = VantreluxCryptoUtils::encodePublicKeyToPem(own.publicKey);
        ownPrivate = VantreluxCryptoUtils::encodePrivateKeyToPem(own.privateKey);
        peerPublic = VantreluxCryptoUtils::encodePublicKeyToPem(peer.publicKey);
        peerPrivate = VantreluxCryptoUtils::encodePrivateKeyToPem(peer.privateKey);
        // The own public key goes to two places, the gateway account here and the row "user"
        // below. Both must hold the same value, or a copy encrypted for the own devices might not
        // open with ownPrivate.
        gateway.model().account(kServerId)->publicKey = ownPublic;
        // The account has to exist before the lines below dereference account(kInvitee).
        gateway.model().addAccount(QStringLiteral("user-2"), kInvitee);
        gateway.model().account(kInvitee)->publicKey = peerPublic;
        gateway.model().account(kInvitee)->alias = QStringLiteral("Bob");
        gateway.model().account(kInvitee)->personalId = QStringLiteral("BOB-1");
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "serverId", kServerId.toStdString() },
                                               { "userId", kUserId.toStdString() },
                                               { "publicKey", ownPublic.toStdString() } }));
    }

    // What the processor of a received invitation stores: the inviter with the key and the
    // notice that names the inviter.
    ContactState receivedInvitation(const QString &inviter, const QString &key)
    {
        // The key lands in the options under "key", where the accepting action's result is later
        // read from as well. Its length matters: fewer than 128 digits make the acceptance add a
        // half.
        const ContactState contact = storeContact(contactRow(
            inviter, ContactType::INVITE_RECEIVED, Json { { "key", key.toStdString() } }));
        // The id is placed into the JSON text as it stands, so it must contain no quote or
        // backslash; the ids used here contain neither.
        const QString metadata = QStringLiteral("{\"inviter\":\"%1\"}").arg(inviter);
        MessageDO notice
            = MessageDO::createServiceMessage(inviter, QStringLiteral("You have been invited"));
        notice.setMetadata(metadata);
        await(MessageDAO().insert(notice));
        // The notice is needed in both places: storedTexts() reads the database, while the last
        // message of a chat is checked in the store.
        store->dispatch(UpdateLastMsgReducer(
            { .chatId = inviter, .lastMsg = LastMessageState::fromModel(notice) }));
        return contact;
    }

    // Keeps the order of storedMessages(). A message without content counts as an empty string, so
    // it still shows up in a comparison of the whole list.
    QStringList storedTexts(const QString &chatId)
    {
        QStringList texts;
        for (const MessageDO &m : storedMessages()) {
            if (m.chatId == chatId)
                texts.append(m.content.value_or(QString()));
        }
        return texts;
    }

    RsaKeyPair own;
    RsaKeyPair peer;
    QString ownPublic;
    QString ownPrivate;
    QString peerPublic;
    QString peerPrivate;
};

// An id that is already known ends in onFoundExistent before any request. The own ids are
// recognized but are no contact, so the callback gets an empty value; a stored person is handed
// over as it is.
TEST_F(InvitationTest, InvitingAKnownIdEndsWithTheExistingContactAndSendsNothing)
{
    // Works on a copy and dispatches it, so the personal id changes through the reducer. It is set
    // in the store and not in the row "user", so the second case depends on the action comparing
    // with the store.
    UserState me = store->state().user;
    me.personalId = QStringLiteral("ME-1");
    store->dispatch(SetUserReducer({ .user = me }));
    storeContact(contactRow(QStringLiteral("friend"), ContactType::PERSON));
    const struct
    {
        const char *name;
        QString id;
        std::optional<QString> existing;
    } cases[] = { { "own server id", kServerId, std::nullopt },
                  { "own personal id", QStringLiteral("ME-1"), std::nullopt },
                  { "a known person", QStringLiteral("friend"), QStringLiteral("friend") } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the check for no requests at the end of the round speaks
        // of this case alone.
        gateway.clearLog();
        // Two layers on purpose: the outer optional tells whether the callback ran, the inner one
        // what it delivered. Assigning an empty `s` still fills the outer one, so "called with
        // nothing" differs from "not called".
        std::optional<std::optional<ContactState>> found;
        run(InviteContactAction(
            { .id = c.id, .onFoundExistent = [&](std::optional<ContactState> s) {
                 found = s;
             } }));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->has_value(), c.existing.has_value());
        if (c.existing) {
            EXPECT_EQ((*found)->serverId, *c.existing);
        }
        EXPECT_TRUE(gateway.requests().isEmpty());
    }
}

// One pair key is made, stored with the contact and sent twice in the same message: inviteId is
// encrypted for the invitee, syncInviteId for the own account. Both are decrypted here and
// compared with the stored key.
TEST_F(InvitationTest, AnInvitationCarriesOneKeyForTheInviteeAndOneForTheOwnDevices)
{
    // A temporary placeholder of the invitee is replaced.
    storeContact(contactRow(kInvitee, ContactType::TEMPORARY));
    bool succeeded = false;
    run(InviteContactAction({ .id = kInvitee, .onSuccess = [&] {
                                 succeeded = true;
                             } }));
    ASSERT_TRUE(succeeded);

    const ContactDO stored = row(kInvitee).value();
    EXPECT_EQ(stored.type, QStringLiteral("INVITE_SENT"));
    const QString key = stored.getOptionsOrDefault<QString>(QStringLiteral("key")).value();
    // A full key of 128 digits, which the invitee can take over without adding a half.
    EXPECT_TRUE(isKey(key, 128));
    EXPECT_EQ(stored.getOptionsOrDefault<QString>(QStringLiteral("publicKey")), peerPublic);
    const ContactState shown = stateOf(kInvitee).value();
    EXPECT_EQ(shown.type, ContactType::INVITE_SENT);
    EXPECT_EQ(shown.lastMsg->content, QStringLiteral("You have sent an invite"));
    EXPECT_EQ(storedTexts(kInvitee), QStringList { "You have sent an invite" });

    const QList<Json> invitations = queued(kInvitee, "INVITE");
    ASSERT_EQ(invitations.size(), 1);
    // The content is JSON kept as a string inside the JSON message, so it takes a second parse.
    const Json data = Json::parse(invitations.first()["content"].get<std::string>());
    EXPECT_EQ(data["alias"], "Me");
    const QString inviteId = QString::fromStdString(data["inviteId"].get<std::string>());
    const QString syncInviteId = QString::fromStdString(data["syncInviteId"].get<std::string>());
    Logger &log = store->logger();
    // Only the invitee's private key opens the first copy, only the own one the second.
    EXPECT_EQ(decryptInvitationKey(peerPrivate, inviteId, kServerId, log), key);
    EXPECT_EQ(decryptInvitationKey(ownPrivate, syncInviteId, kServerId, log), key);
    EXPECT_FALSE(decryptInvitationKey(ownPrivate, inviteId, kServerId, log));
    EXPECT_FALSE(decryptInvitationKey(peerPrivate, syncInviteId, kServerId, log));
    // Without onSuccess the main view would be shown again; with it, the caller decides.
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->rootNavigator), QStringList { "/splitView" });
}

// Each case stops at a different point, yet the outcome has one shape: onFailure once, no
// onSuccess, no row and no contact in the store. What the user is shown differs and is listed per
// case.
TEST_F(InvitationTest, EveryFailedInvitationEndsWithTheFailureCallbackAndStoresNothing)
{
    // This account exists but gets no public key, so the lookup succeeds and there is nothing to
    // encrypt the pair key with.
    gateway.model().addAccount(QStringLiteral("user-3"), QStringLiteral("keyless"));
    gateway.model().addAccount(QStringLiteral("user-4"), QStringLiteral("blocker"));
    // With a key the invitation gets past the key check, so it is the block that makes this case
    // fail and not a missing key.
    gateway.model().account(QStringLiteral("blocker"))->publicKey = peerPublic;
    // The service does not deliver invitations to an account that blocked the inviter.
    gateway.model().contacts().block(QStringLiteral("blocker"), kServerId);
    const struct
    {
        const char *name;
        QString id;
        // Applied to the invite request. The case that uses it names kInvitee, who has a key and
        // blocks nobody, so the fault alone is the cause of the failure.
        std::optional<Fault> fault;
        // Compared as a whole list, so an additional toast fails the case just as a missing one
        // does.
        QStringList toasts;
        int dialogs;
    } cases[] = {
        { "unknown user", QStringLiteral("nobody"), std::nullopt, { "User not found" }, 0 },
        // A typed id that is no path segment stays one segment.
        { "an id with separators",
          QStringLiteral("a/../b?c"),
          std::nullopt,
          { "User not found" },
          0 },
        { "no public key", QStringLiteral("keyless"), std::nullopt, {}, 1 },
        { "the answer names the invitee", QStringLiteral("blocker"), std::nullopt, {}, 0 },
        { "a failed request", kInvitee, Fault::logical(40300), { "No connection to server" }, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives across the rounds; without the reset a case would also be compared
        // with the toasts of the ones before it.
        notices->toasts.clear();
        notices->notAvailableDialogs = 0;
        if (c.fault)
            gateway.fail("POST", QStringLiteral("/api/server/contacts/invite"), *c.fault);
        int failures = 0;
        bool succeeded = false;
        run(InviteContactAction({ .id = c.id,
                                  .onSuccess = [&] { succeeded = true; },
                                  .onFailure =
                                      [&] {
                                          ++failures;
                                      } }));
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(notices->toasts, c.toasts);
        EXPECT_EQ(notices->notAvailableDialogs, c.dialogs);
        EXPECT_FALSE(row(c.id));
        EXPECT_FALSE(stateOf(c.id));
    }
    // The log was not emptied between the cases, so the lookup of the id with separators is still
    // in it. The raw path shows the escaping: "a/../b?c" is sent as "a%2F..%2Fb%3Fc", where an
    // unescaped slash or question mark would have changed the path.
    const QList<GatewayRequest> lookups = gateway.requests("GET");
    EXPECT_TRUE(std::any_of(lookups.begin(), lookups.end(), [](const GatewayRequest &r) {
        return r.rawPath == "/api/server/user/a%2F..%2Fb%3Fc";
    }));
    // No invitation went to an account without key.
    EXPECT_TRUE(queued(QStringLiteral("keyless"), "INVITE").isEmpty());
}

// Three different causes give the same result, an empty optional, and the same log line. The log
// thus does not tell them apart, and no request goes out that could tell the sender.
TEST_F(InvitationTest, DecryptionFailuresAreLoggedAlikeAndNeverAnswered)
{
    // Encrypted with the matching public key, so decryption itself succeeds and the case reaches
    // the check of what was inside.
    const QString inviteId
        = VantreluxCryptoUtils::rsaEncryptString(peerPublic, QStringLiteral("not a key"));
    const struct
    {
        const char *name;
        QString cipher;
    } cases[] = { { "not base64", QStringLiteral("%%%") },
                  { "under another key",
                    VantreluxCryptoUtils::rsaEncryptString(ownPublic,
                                                           VantreluxCryptoUtils::generateKey()) },
                  { "no key inside", inviteId } };
    // From here on the gateway's log holds just what the decryption attempts might send, which the
    // check after the loop expects to be nothing.
    gateway.clearLog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decryptInvitationKey(peerPrivate, c.cipher, QStringLiteral("sender-9"),
                                          store->logger()));
    }
    // One line for each of the three cases; the sender's name is used for nothing else in this
    // test.
    EXPECT_EQ(stateLog().count(QStringLiteral("Cannot decrypt the invitation of sender-9")), 3);
    EXPECT_TRUE(gateway.requests().isEmpty());
    // The counterpart to the failures: a half key is accepted too, so the check of the content
    // must not insist on 128 digits. Inviters of the older scheme depend on that.
    const QString half = VantreluxCryptoUtils::generateHalfKey();
    EXPECT_EQ(decryptInvitationKey(peerPrivate,
                                   VantreluxCryptoUtils::rsaEncryptString(peerPublic, half),
                                   kServerId, store->logger()),
              half);
}

// The notice is found by what it is; the chat's last message may be a real one.
TEST_F(InvitationTest, AcceptingDeletesTheInvitationNoticeItselfAndKeepsRealMessages)
{
    // The first argument is the inviter, the second the invited account. The gateway has to know
    // of the invitation, as the acceptance is sent to it.
    gateway.model().contacts().addInvitation(kInvitee, kServerId);
    const ContactState inviter = receivedInvitation(kInvitee, VantreluxCryptoUtils::generateKey());
    // Dated a second ahead of the test clock, so that code which simply took the newest message
    // for the notice would delete this one.
    storedMessage(QStringLiteral("real"), kInvitee, kInvitee, clock.nowMs() + 1000);
    int completed = 0;
    run(AcceptInvitesAction({ .receivers = { inviter }, .onComplete = [&] {
                                 ++completed;
                             } }));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(row(kInvitee)->type, QStringLiteral("PERSON"));
    QStringList texts = storedTexts(kInvitee);
    // Sorted, so the check does not depend on the storage order; the capital "Y" comes before the
    // small "t".
    texts.sort();
    // Two texts remain: the notice "You have been invited" is gone, the real message is kept and
    // the note of the acceptance is added.
    EXPECT_EQ(texts, (QStringList { "You accepted invite", "text of real" }));
    EXPECT_EQ(stateOf(kInvitee)->lastMsg->content, QStringLiteral("You accepted invite"));
    EXPECT_EQ(bridge->calls.filter(QStringLiteral("close:")),
              QStringList { QStringLiteral("close:") + kInvitee });
    EXPECT_EQ(queued(kInvitee, "INVITE_ACCEPT").size(), 1);
    // The online status is asked for afterwards.
    EXPECT_TRUE(pumpUntil([this] {
        for (const GatewayRequest &r : gateway.requests("GET"))
            if (r.path().startsWith(QStringLiteral("/api/server/contacts/v2/status/")))
                return true;
        return false;
    }));
}

// A stored key shorter than 128 digits is completed with a fresh half of 64, which is also sent as
// the content of the acceptance. So 64 digits become 128 and 100 become 164, while a key of 128
// stays as it is and the content is empty.
TEST_F(InvitationTest, KeysOfTheOlderSchemeAreCompletedWithANewHalf)
{
    const struct
    {
        const char *name;
        int storedLength;
        bool sendsHalf;
    } cases[] = { { "a half key", 64, true },
                  { "a short key", 100, true },
                  { "a full key", 128, false } };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new inviter for each round, "inviter-1" to "inviter-3", so each has its own row and
        // queue, and an answer of an earlier round is not counted.
        const QString inviter = QStringLiteral("inviter-%1").arg(++n);
        gateway.model().addAccount(QStringLiteral("u-") + inviter, inviter);
        gateway.model().contacts().addInvitation(inviter, kServerId);
        const QString stored = VantreluxCryptoUtils::generateKey().left(c.storedLength);
        const ContactState contact = receivedInvitation(inviter, stored);
        run(AcceptInvitesAction({ .receivers = { contact } }));
        const QList<Json> answers = queued(inviter, "INVITE_ACCEPT");
        ASSERT_EQ(answers.size(), 1);
        // A message without the field "content" reads as an empty string, which is what the full
        // key's case expects.
        const QString sent
            = QString::fromStdString(answers.first().value("content", std::string()));
        const QString key
            = row(inviter)->getOptionsOrDefault<QString>(QStringLiteral("key")).value();
        // Row and store have to hold the same completed key; a key updated in just one of them
        // would fail here.
        EXPECT_EQ(stateOf(inviter)->getOptionsOrDefault("key"), Json(key.toStdString()));
        if (c.sendsHalf) {
            EXPECT_TRUE(isKey(sent, 64));
            // The order is part of the agreement: the inviter's digits first, the added half
            // behind them. The inviter must join them the same way to get the same key.
            EXPECT_EQ(key, stored + sent);
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(key, stored);
        }
    }
}

// Accepting someone who is already a person writes no second note and leaves the type alone, but
// the request for the online status still goes out.
TEST_F(InvitationTest, AnsweringAKnownPersonChangesNothingButAsksForTheStatus)
{
    gateway.model().contacts().makeContacts(kInvitee, kServerId);
    ContactDO knownRow
        = contactRow(kInvitee, ContactType::PERSON,
                     Json { { "key", VantreluxCryptoUtils::generateKey().toStdString() } });
    await(ContactDAO().insert(knownRow));
    const MessageDO last = storedMessage(QStringLiteral("last"), kInvitee, kInvitee, 1000);
    // In the chats list, whose persons the status request names.
    const ContactState known = ContactState::fromModel(knownRow, LastMessageState::fromModel(last));
    store->dispatch(AddContactReducer({ .contact = known }));
    run(AcceptInvitesAction({ .receivers = { known } }));
    EXPECT_EQ(row(kInvitee)->type, QStringLiteral("PERSON"));
    // The list is compared whole, so a "You accepted invite" added to the chat would show here.
    EXPECT_EQ(storedTexts(kInvitee), QStringList { "text of last" });
    EXPECT_TRUE(pumpUntil([this] { return !gateway.requests("GET").isEmpty(); }));
}

// Runs the answers one after another on one navigator and one database. Persons and a vanished
// group are removed with their messages; an accepted group and a rejected archived one keep their
// row under a new type. The completion callback must come once in each case.
TEST_F(InvitationTest, AnswersToGroupsAndPersonsEndOnEveryPath)
{
    gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kInvitee, "Group");
    chat.invites.append(kServerId);
    // The id is copied at once and the reference is not used after the next chat is created, so
    // the test does not depend on where the model keeps its chats.
    const QString groupId = chat.id;
    gateway::ChatsModel::Chat &gone = gateway.model().chats().create(kInvitee, "Gone");
    const QString goneId = gone.id;
    // Removed from the gateway while the contact is still stored locally, as when a group is
    // deleted before the invitation is answered.
    gateway.model().chats().remove(goneId);
    // Shared by the group cases. The own account starts among the invites and not among the
    // members, so the checks after the loop can see it join the one group and leave the invites of
    // the other.
    const Json groupInfo { { "admin", kInvitee.toStdString() },
                           { "members", Json::array({ kInvitee.toStdString() }) },
                           { "invites", Json::array({ kServerId.toStdString() }) } };
    gateway::ChatsModel::Chat &archived = gateway.model().chats().create(kInvitee, "Archived");
    archived.invites.append(kServerId);
    const QString archivedId = archived.id;

    const struct
    {
        const char *name;
        QString id;
        ContactType type;
        int answer; // 0 accept, 1 reject, 2 block
        std::optional<QString> typeAfter; // none: removed
        // Whether the answer leaves the "/invitations" page pushed at the start of the round.
        bool navigates;
    } cases[] = {
        { "accept a group", groupId, ContactType::INVITE_GROUP, 0, QStringLiteral("GROUP"), true },
        { "accept a group that is gone", goneId, ContactType::INVITE_GROUP, 0, std::nullopt, true },
        { "reject an archived group", archivedId, ContactType::INVITE_GROUP_ARCHIVED, 1,
          QStringLiteral("GROUP_ARCHIVED"), false },
        { "reject a person", QStringLiteral("p-1"), ContactType::INVITE_RECEIVED, 1, std::nullopt,
          true },
        { "block a person", QStringLiteral("p-2"), ContactType::INVITE_RECEIVED, 2, std::nullopt,
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the persons need an account of their own on the gateway; the group ids belong to
        // chats.
        if (!gateway.model().accountByServerId(c.id) && c.id.startsWith(QStringLiteral("p-")))
            gateway.model().addAccount(QStringLiteral("u") + c.id, c.id);
        // Each round starts with two pages, the main view and this one. An answer that navigates
        // leaves one, an answer that stays leaves two.
        navigators->rootNavigator.pushNamed(QStringLiteral("/invitations"));
        const ContactState contact = storeContact(contactRow(
            c.id, c.type, Json { { "key", VantreluxCryptoUtils::generateKey().toStdString() } },
            c.type == ContactType::INVITE_RECEIVED ? Json::object() : groupInfo));
        // Gives the chat something to lose; without a message the check that a removed contact's
        // texts are gone would prove nothing.
        storedMessage(c.id + QStringLiteral("-m"), c.id, kInvitee, 1000);
        int completed = 0;
        const auto done = [&] {
            ++completed;
        };
        if (c.answer == 0)
            run(AcceptInvitesAction({ .receivers = { contact }, .onComplete = done }));
        else if (c.answer == 1)
            run(RejectInvitesAction({ .receivers = { contact }, .onComplete = done }));
        else
            run(BlockInvitesAction({ .receivers = { contact }, .onComplete = done }));
        EXPECT_EQ(completed, 1);
        const std::optional<ContactDO> stored = row(c.id);
        EXPECT_EQ(stored.has_value(), c.typeAfter.has_value());
        if (stored) {
            EXPECT_EQ(stored->type, *c.typeAfter);
        } else {
            EXPECT_TRUE(storedTexts(c.id).isEmpty());
        }
        EXPECT_EQ(FakeNavigatorKeys::names(navigators->rootNavigator).size(), c.navigates ? 1 : 2);
        // Back to the main view, also for the case that did not navigate, so the next round counts
        // its pages from the same start.
        navigators->rootNavigator.popUntil(QStringLiteral("/splitView"));
    }
    EXPECT_TRUE(gateway.model().chats().chat(groupId)->isMember(kServerId));
    // Searches the serialized member list, so the position of the own id in it does not matter.
    EXPECT_TRUE(row(groupId)->getInfo()["members"].dump().find(kServerId.toStdString())
                != std::string::npos);
    EXPECT_EQ(stateOf(archivedId)->lastMsg->content, QStringLiteral("Invitation canceled"));
    EXPECT_EQ(row(archivedId)->getInfo()["invites"], Json::array());
    // The account that blocks comes first, the blocked one second.
    EXPECT_TRUE(gateway.model().contacts().isBlocked(kServerId, QStringLiteral("p-2")));
}

// Answers that cannot be carried out must still report completion once, or a caller waiting for
// onComplete would hang. Nothing may be posted to the gateway on these paths.
TEST_F(InvitationTest, AnAnswerWithoutStoredRowOrHandlerStillCompletes)
{
    const struct
    {
        const char *name;
        // The contacts of the last two cases are stored while this array is built, before the
        // first round. The first one exists in memory only, which is what makes its row missing.
        ContactState contact;
        bool block;
    } cases[] = {
        { "no stored row",
          ContactState::fromModel(
              contactRow(QStringLiteral("nobody"), ContactType::INVITE_RECEIVED)),
          false },
        { "blocking a group",
          storeContact(contactRow(QStringLiteral("g-1"), ContactType::INVITE_GROUP)), true },
        { "a person without key",
          storeContact(contactRow(QStringLiteral("p-9"), ContactType::INVITE_RECEIVED)), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int completed = 0;
        const auto done = [&] {
            ++completed;
        };
        gateway.clearLog();
        if (c.block)
            run(BlockInvitesAction({ .receivers = { c.contact }, .onComplete = done }));
        else
            run(AcceptInvitesAction({ .receivers = { c.contact }, .onComplete = done }));
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(gateway.requests("POST").isEmpty());
    }
}

// Two accounts of one gateway, each with its own database and store, taking turns in this
// process. The live push between two processes comes with the realtime connection; here the
// exchange goes through the gateway's queues as a catch-up would read them.
class TwoAccountsTest : public InvitationTest
{
protected:
    // The services that differ between the two accounts. Context, loggers and sounds are shared
    // and come from the fixture.
    struct Party
    {
        std::shared_ptr<DBProvider> database;
        std::shared_ptr<AppStore> store;
        std::shared_ptr<MessageResendQueue> resendQueue;
        // Not owned: Alice's client belongs to the base fixture, Bob's to bobClient. Both have to
        // outlive their use through the registry.
        BaseHttpClient *client = nullptr;
    };

    void SetUp() override
    {
        InvitationTest::SetUp();
        // Taken before anything of Bob's is made, while the fixture's members are still those of
        // the base set-up.
        alice = { database, store, resendQueue, client.get() };
        // DBProvider::init() below is given no path, so the home for Bob's database has to be in
        // place before it runs.
        bobHome = std::make_unique<TempHome>();
        // Signing in makes the account anew: it keeps Bob's public data.
        bobClient = signIn(kInvitee, QStringLiteral("user-2"));
        gateway.model().account(kInvitee)->publicKey = peerPublic;
        gateway.model().account(kInvitee)->alias = QStringLiteral("Bob");
        gateway.model().account(kInvitee)->personalId = QStringLiteral("BOB-1");
        bob.client = bobClient.get();
        bob.database = await(DBProvider::init());
        bob.store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
        UserState user;
        user.serverId = kInvitee;
        user.alias = QStringLiteral("Bob");
        bob.store->dispatch(SetUserReducer({ .user = user }));
        bob.resendQueue = std::make_shared<MessageResendQueue>([] { return true; });
        // ServiceDAO is not told which database to use, so Bob has to be active here; otherwise
        // the update would go to Alice's row "user".
        activate(bob);
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "serverId", kInvitee.toStdString() },
                                               { "publicKey", peerPublic.toStdString() } }));
        // The tests begin as Alice, the account the inherited helpers and constants describe.
        activate(alice);
    }
    void TearDown() override
    {
        // The base tears down its own services, so they have to be the registered ones again,
        // whichever account the test ended with.
        activate(alice);
        InvitationTest::TearDown();
        // Bob's database, store and queue are let go before the client that the party points to
        // and the home they were made in.
        bob = {};
        bobClient.reset();
        bobHome.reset();
    }
    // The party's services become the registered ones.
    void activate(const Party &party)
    {
        auto &registry = ServiceRegistry::instance();
        // This drops all registrations, so a service the actions need has to be registered again
        // below for either party.
        registry.reset();
        // The empty deleter leaves ownership with the fixture; with the default one, the next
        // reset of the registry could delete a client that is still in use.
        registry.registerSingleton(
            std::shared_ptr<BaseHttpClient>(party.client, [](BaseHttpClient *) {}));
        registry.registerSingleton(context);
        registry.registerSingleton(loggers);
        registry.registerSingleton(party.database);
        registry.registerSingleton(party.store);
        registry.registerSingleton(party.resendQueue);
        registry.registerSingleton<SoundEngine>(sounds);
        registerContactServices();
        // Helpers such as receivedInvitation() dispatch to this member, so it has to follow the
        // active party or Bob's contacts would end up in Alice's state.
        store = party.store;
    }
    // Leaves the party active afterwards. The assertion returns from this helper only and the test
    // goes on, so tests check the action's outcome themselves.
    template<ActionType A> void runAs(const Party &party, A action)
    {
        // Has to come before the dispatch, so that the action finds this party's services in the
        // registry.
        activate(party);
        Pending<void> done(party.store->dispatchFuture(std::move(action)));
        ASSERT_TRUE(done.wait()) << "the action did not end";
    }
    // The party's queue as the catch-up reads it (GET message).
    QList<ServerMessage> fetchQueue(const Party &party)
    {
        activate(party);
        std::optional<QList<ServerMessage>> messages;
        // Records the failure without returning, since the fatal assertions use a plain return,
        // which a coroutine does not allow. The co_return also makes the lambda a coroutine.
        AwaitedFailureCallback failed = [](std::exception_ptr, QStringList) -> QCoro::Task<> {
            ADD_FAILURE() << "the queue could not be read";
            co_return;
        };
        SuccessCallback<QList<ServerMessage>> got = [&messages](QList<ServerMessage> m) {
            messages = std::move(m);
        };
        await(MessageHttpAPI::fetchOfflineMessages(failed, got));
        // After a failed read the list is empty, so ofType() finds nothing and the test stops at
        // its next assertion.
        return messages.value_or(QList<ServerMessage>());
    }
    // The first message of the type in queue order, or nothing. Taken by type because a queue can
    // hold several kinds, as Alice's does with the acceptance and the copy of her own invitation.
    static std::optional<ServerMessage> ofType(const QList<ServerMessage> &queue,
                                               ServerMessageType type)
    {
        for (const ServerMessage &m : queue) {
            if (m.type == type)
                return m;
        }
        return std::nullopt;
    }

    Party alice;
    Party bob;
    std::unique_ptr<TempHome> bobHome;
    std::unique_ptr<BaseHttpClient> bobClient;
};

// Follows one key through the whole exchange: made by Alice, read by Bob from his queue, stored on
// his side, then used for a text. The test does not hand the key over itself; Bob's value comes
// out of the message he received.
TEST_F(TwoAccountsTest, AnInvitationAcceptedByTheInviteeGivesBothThePairKeyThatEncryptsTheirTexts)
{
    // Alice invites Bob by his id.
    bool invited = false;
    runAs(alice, InviteContactAction({ .id = kInvitee, .onSuccess = [&invited] {
                                          invited = true;
                                      } }));
    // row() reads the database of the active party, so each group of checks first activates the
    // account it looks at.
    activate(alice);
    ASSERT_TRUE(invited);
    ASSERT_TRUE(row(kInvitee));
    const QString aliceKey
        = row(kInvitee)->getOptionsOrDefault<QString>(QStringLiteral("key")).value();
    ASSERT_TRUE(isKey(aliceKey, 128));

    // Bob's queue holds the invitation; its key opens with Bob's private key only.
    const std::optional<ServerMessage> invitation
        = ofType(fetchQueue(bob), ServerMessageType::INVITE);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->sender, kServerId);
    const Json data = Json::parse(invitation->content.value().toStdString());
    const std::optional<QString> bobKey = decryptInvitationKey(
        peerPrivate, QString::fromStdString(data["inviteId"].get<std::string>()), kServerId,
        bob.store->logger());
    // Fatal, because the value is dereferenced below; an empty optional compares unequal to the
    // key and stops the test here.
    ASSERT_EQ(bobKey, aliceKey);

    // Bob's client stores what its processor stores and accepts through its actions.
    activate(bob);
    const ContactState inviter = receivedInvitation(kServerId, *bobKey);
    runAs(bob, AcceptInvitesAction({ .receivers = { inviter } }));
    activate(bob);
    EXPECT_EQ(row(kServerId)->type, QStringLiteral("PERSON"));
    EXPECT_EQ(row(kServerId)->getOptionsOrDefault<QString>(QStringLiteral("key")), aliceKey);

    // The acceptance reaches Alice's queue; the current scheme sends no half key back. Beside
    // it stands the copy of her invitation for her other devices, whose key opens with her
    // private key to the same 128 digits.
    const QList<ServerMessage> aliceQueue = fetchQueue(alice);
    const std::optional<ServerMessage> accepted
        = ofType(aliceQueue, ServerMessageType::INVITE_ACCEPT);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->sender, kInvitee);
    // A missing content and an empty one both count as no half key.
    EXPECT_EQ(accepted->content.value_or(QString()), QString());
    EXPECT_TRUE(gateway.model().contacts().isContact(kServerId, kInvitee));
    const std::optional<ServerMessage> ownCopy = ofType(aliceQueue, ServerMessageType::INVITE);
    ASSERT_TRUE(ownCopy);
    EXPECT_EQ(ownCopy->sender, kServerId);
    // The sender is Alice herself and the receiver is still Bob, although the message lies in
    // Alice's own queue.
    EXPECT_EQ(ownCopy->receiver, kInvitee);
    const Json copied = Json::parse(ownCopy->content.value().toStdString());
    const QString syncInviteId = QString::fromStdString(copied["syncInviteId"].get<std::string>());
    EXPECT_EQ(decryptInvitationKey(ownPrivate, syncInviteId, kServerId, alice.store->logger()),
              aliceKey);
    EXPECT_FALSE(decryptInvitationKey(peerPrivate, syncInviteId, kServerId, bob.store->logger()));

    // Alice's processor turns Bob into a PERSON; her text opens with Bob's stored key.
    activate(alice);
    // No processor runs in this test, so the type is changed by hand. The row is read first and
    // changed, which keeps the key in its options.
    ContactDO bobRow = row(kInvitee).value();
    bobRow.type = enumText(ContactType::PERSON);
    const ContactState bobContact = storeContact(bobRow);
    const QString text = QStringLiteral("hello Bob");
    runAs(alice,
          SendTextMessageAction({ .text = text, .receivers = QList<ContactState> { bobContact } }));
    const std::optional<ServerMessage> message = ofType(fetchQueue(bob), ServerMessageType::COMMON);
    ASSERT_TRUE(message);
    activate(bob);
    // Read from Bob's row and not reused from above: Alice encrypted with her contact's key, so
    // the text opens only if both sides stored the same one.
    const QString stored
        = row(kServerId)->getOptionsOrDefault<QString>(QStringLiteral("key")).value();
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(message->content.value(), stored), text);
    // Rules out that the text passed the gateway unencrypted, which the decryption check is there
    // to complement.
    EXPECT_NE(message->content.value(), text);
}

// Bob receives 64 digits, adds 64 of his own while accepting and stores all 128. The acceptance
// carries his half, from which Alice's side can build the same key.
TEST_F(TwoAccountsTest, AnOlderInvitersHalfKeyIsCompletedOnBothSides)
{
    // An inviter of the older scheme sent only its half of the key.
    const QString aliceHalf = VantreluxCryptoUtils::generateHalfKey();
    // Set directly on the gateway, since InviteContactAction would send a full key and the
    // completion would not take place.
    gateway.model().contacts().addInvitation(kServerId, kInvitee);
    activate(bob);
    const ContactState inviter = receivedInvitation(kServerId, aliceHalf);
    runAs(bob, AcceptInvitesAction({ .receivers = { inviter } }));
    activate(bob);
    const QString bobKey
        = row(kServerId)->getOptionsOrDefault<QString>(QStringLiteral("key")).value();
    ASSERT_TRUE(isKey(bobKey, 128));

    const std::optional<ServerMessage> accepted
        = ofType(fetchQueue(alice), ServerMessageType::INVITE_ACCEPT);
    ASSERT_TRUE(accepted);
    // The second half travels as it is; both sides join the halves in one order.
    const QString bobHalf = accepted->content.value();
    EXPECT_TRUE(isKey(bobHalf, 64));
    EXPECT_EQ(aliceHalf + bobHalf, bobKey);
}

} // namespace
} // namespace vx::test
