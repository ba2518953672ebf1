/*
 * Sends person and group invitations, with their answers and cancellations, through a test gateway
 * and checks what each one leaves: the contact row and its key, the contact in the store, the chat
 * lines and the buffer rows. SetUp() gives the own account an RSA key pair, so a pair key
 * encrypted for it can be opened again by the code under test. The builders only make messages;
 * deliver() queues one and waits until it has been handled, and the small readers then compare the
 * database with the store. The derived fixture leaves connecting to the test, so that the same
 * messages can also come by the catch-up.
 */
#include "processor_fixture.h"

#include "db/dao/contact_dao.h"
#include "db/dao/service_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"
#include "ws/processors/invitation_processors.h"

namespace vx::test {
namespace {

// The other person in most tests. SetUp() registers an account for this id at the gateway, which
// is where an alias can come from when the message carries none.
const QString kStranger = QStringLiteral("server-5");

// The own account with its key pair, signed in and connected; the peer has an account too.
class Invitations : public ProcessorTest
{
protected:
    // Connecting comes last: the gateway account, the user row with both keys and the stranger's
    // account are then in place before the first message can be handled.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        const RsaKeyPair own = await(VantreluxCryptoUtils::generateKeyPair());
        ownPublic = VantreluxCryptoUtils::encodePublicKeyToPem(own.publicKey);
        const QString ownPrivate = VantreluxCryptoUtils::encodePrivateKeyToPem(own.privateKey);
        // The same PEM text goes to the gateway account and, below, into the user row, so both
        // sides name one key pair.
        gateway.model().account(kServerId)->publicKey = ownPublic;
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "serverId", kServerId.toStdString() },
                                               { "userId", kUserId.toStdString() },
                                               { "publicKey", ownPublic.toStdString() },
                                               { "privateKey", ownPrivate.toStdString() } }));
        gateway.model().addAccount(QStringLiteral("user-5"), kStranger);
        if (connectAtStart)
            communicate();
    }

    // `key` is the pair key in clear. It is encrypted with the own public key, so the private key
    // in the user row opens it. The content is a JSON text inside the JSON message, hence dump(),
    // not a nested object.
    Json invite(const QString &from, const QString &key, bool withAvatar = false) const
    {
        Json data { { "alias", "Carol" },
                    { "inviteId",
                      VantreluxCryptoUtils::rsaEncryptString(ownPublic, key).toStdString() },
                    { "personalId", "CAROL-1" } };
        if (withAvatar)
            data["avatarId"] = "no-such-avatar";
        return Json { { "sender", from.toStdString() },
                      { "type", "INVITE" },
                      { "content", data.dump() } };
    }
    // A null `content` leaves the field out of the message altogether, while an empty string that
    // is not null would still be sent as a field.
    Json accept(const QString &from, const QString &content = QString()) const
    {
        Json message { { "sender", from.toStdString() }, { "type", "INVITE_ACCEPT" } };
        if (!content.isNull())
            message["content"] = content.toStdString();
        return message;
    }
    // The sender is the group; the person who invites stands inside the content. `key` goes in as
    // given, so the caller must have encrypted it already: with the pair key for a contact, or
    // with the user's own key for an own copy.
    Json chatInvite(const QString &chatId, const QString &inviter, const QString &key) const
    {
        return Json {
            { "sender", chatId.toStdString() },
            { "type", "CHAT_INVITE" },
            { "content",
              Json { { "serverId", inviter.toStdString() }, { "key", key.toStdString() } }.dump() }
        };
    }
    // `eventId`: the event's own, else a new one.
    Json chatInviteEnded(const QString &chatId, const QStringList &followers,
                         const QString &eventId = {}) const
    {
        // Starts as an array so that an empty follower list is written as [] and not as null.
        Json list = Json::array();
        for (const QString &id : followers)
            list.push_back(id.toStdString());
        Json message { { "sender", chatId.toStdString() },
                       { "type", "CHAT_INVITE_REJECT" },
                       { "content", Json { { "followers", list } }.dump() } };
        if (!eventId.isEmpty())
            message["id"] = eventId.toStdString();
        return message;
    }
    // An empty gateway queue does not yet mean that the effects are in place, so work still
    // running gets time to end before the caller checks. A failed ASSERT_TRUE leaves only this
    // method: the test is marked as failed, but its next lines still run.
    void deliver(Json message)
    {
        queue(std::move(message));
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        pumpFor(20ms);
    }
    std::optional<ContactDO> row(const QString &id) { return await(ContactDAO().findById(id)); }
    // Returns a copy of the state, so a value taken before a later message keeps the old content.
    // Call it again after each delivery.
    std::optional<ContactState> shown(const QString &id) const
    {
        const std::optional<ContactRef> found = store->state().contactList.findById(id);
        return found ? std::optional<ContactState>(**found) : std::nullopt;
    }
    // Gives an empty string both for a missing contact and for a contact without a key; use row()
    // to tell the two apart.
    QString keyOf(const QString &id)
    {
        const std::optional<ContactDO> stored = row(id);
        return stored
            ? stored->getOptionsOrDefault<QString>(QStringLiteral("key")).value_or(QString())
            : QString();
    }
    // Keeps the order of storedMessages(), so the expected lists check the order of the lines as
    // well as their texts. A line without content still counts, as an empty text.
    QStringList textsOf(const QString &chatId)
    {
        QStringList texts;
        for (const MessageDO &m : storedMessages()) {
            if (m.chatId == chatId)
                texts << m.content.value_or(QString());
        }
        return texts;
    }
    // Adds the contact first and then writes `info` to both the row and the store, so that the two
    // agree when the test starts. The returned state is the one dispatched last.
    ContactState storeContact(const QString &id, ContactType type, const QString &key,
                              Json info = Json::object())
    {
        ContactState contact = addContact(id, type, key);
        // An info of {"invites": []} has one key and so is not empty: it is written, and the group
        // starts with an empty invites list instead of none.
        if (!info.empty()) {
            ContactDO stored = *row(id);
            stored.setInfo(info);
            await(ContactDAO().update(stored));
            contact = ContactState::fromModel(stored);
            store->dispatch(UpdateContactReducer({ .contact = contact }));
        }
        return contact;
    }
    // A group of the gateway with the peer as its owner and the own account invited.
    QString gatewayGroup(const QString &moderator = QString())
    {
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kPeer, "Team");
        chat.invites << kServerId;
        // A moderator is entered as a member too, so a plain member differs from one only by
        // missing in the second list.
        if (!moderator.isNull()) {
            chat.members << moderator;
            chat.moderators << moderator;
        }
        return chat.id;
    }

    QString ownPublic;
    // SetUp() reads this once, so changing it in a test body has no effect.
    bool connectAtStart = true;
};

// Messages queued before the connection come with the catch-up.
class CaughtUpInvitations : public Invitations
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp(), which would otherwise connect before the test has
        // queued anything.
        connectAtStart = false;
        Invitations::SetUp();
    }
};

TEST_F(Invitations, AnInvitationFromANewPersonStoresItWithItsKeyAndNotice)
{
    // The person is already known as a temporary contact without a key. The invitation has to turn
    // this row into a received invitation, whereas the second one below comes from an id that this
    // test never adds.
    addContact(kStranger, ContactType::TEMPORARY, QString());
    const QString key = VantreluxCryptoUtils::generateKey();
    deliver(invite(kStranger, key));
    const ContactDO stored = *row(kStranger);
    EXPECT_EQ(stored.type, QStringLiteral("INVITE_RECEIVED"));
    EXPECT_EQ(stored.alias, QStringLiteral("Carol"));
    EXPECT_EQ(stored.personalId, QStringLiteral("CAROL-1"));
    EXPECT_EQ(keyOf(kStranger), key);
    EXPECT_FALSE(stored.avatar);
    const ContactState contact = *shown(kStranger);
    EXPECT_EQ(contact.type, ContactType::INVITE_RECEIVED);
    EXPECT_EQ(contact.lastMsg->content, QStringLiteral("You have been invited"));
    EXPECT_EQ(textsOf(kStranger), QStringList { "You have been invited" });
    // An empty buffer shows that the message is finished with; one that could not be applied
    // leaves its row, as the unreadable invitation below does.
    EXPECT_TRUE(bufferRows().empty());

    // An avatar that cannot be downloaded leaves the contact without a picture.
    const QString other = QStringLiteral("server-6");
    deliver(invite(other, VantreluxCryptoUtils::generateKey(), true));
    EXPECT_EQ(row(other)->type, QStringLiteral("INVITE_RECEIVED"));
    EXPECT_FALSE(row(other)->avatar);
    // The id of the picture stays in the contact's info even though the download brought no avatar
    // for the row.
    EXPECT_EQ(shown(other)->getInfoOrDefault("avatarId"), Json("no-such-avatar"));
}

// The sender is the own account, so the receiver names the contact. The key comes from
// `syncInviteId`, which is encrypted for the own key; `inviteId` holds plain words here and would
// give no key. The message has no alias either, so "Dave" can only come from the gateway account.
TEST_F(Invitations, AnInvitationSentFromAnotherOwnDeviceIsStoredOnce)
{
    gateway.model().account(kStranger)->alias = QStringLiteral("Dave");
    const QString key = VantreluxCryptoUtils::generateKey();
    Json data { { "inviteId", "for the invitee" },
                { "syncInviteId",
                  VantreluxCryptoUtils::rsaEncryptString(ownPublic, key).toStdString() } };
    const Json sent { { "sender", kServerId.toStdString() },
                      { "receiver", kStranger.toStdString() },
                      { "type", "INVITE" },
                      { "content", data.dump() } };
    deliver(sent);
    EXPECT_EQ(row(kStranger)->type, QStringLiteral("INVITE_SENT"));
    EXPECT_EQ(row(kStranger)->alias, QStringLiteral("Dave"));
    EXPECT_EQ(keyOf(kStranger), key);
    EXPECT_EQ(shown(kStranger)->lastMsg->content, QStringLiteral("You have sent an invite"));
    // The same invitation again, as the device that sent it gets it: nothing is added.
    deliver(sent);
    EXPECT_EQ(textsOf(kStranger), QStringList { "You have sent an invite" });
    EXPECT_TRUE(bufferRows().empty());

    // The invitee accepts: the notice goes, the acceptance line comes.
    deliver(accept(kStranger));
    EXPECT_EQ(row(kStranger)->type, QStringLiteral("PERSON"));
    EXPECT_EQ(textsOf(kStranger), QStringList { "User accepted invite" });
    // The copy once more after the answer leaves the person a person, in the store too.
    deliver(sent);
    EXPECT_EQ(row(kStranger)->type, QStringLiteral("PERSON"));
    EXPECT_EQ(shown(kStranger)->type, ContactType::PERSON);
    EXPECT_EQ(textsOf(kStranger), QStringList { "User accepted invite" });
}

// A new invitation changes the key but not the type: a person stays a person and a pending
// invitation stays pending, and no second notice is written. For a blocked contact the old key
// must survive in the row, in the list and in the open chat.
TEST_F(Invitations, AnInvitationFromAKnownContactReplacesTheKeyOrIsDropped)
{
    struct Case
    {
        const char *name;
        ContactType type;
        bool replaced;
        // Whether it is accepted at once.
        bool accepted;
        // Null where no log line is checked.
        const char *log;
    };
    const Case cases[] = {
        { "a person who reinstalled", ContactType::PERSON, true, true,
          "replaces the pair key of a contact" },
        { "invited again before an answer", ContactType::INVITE_RECEIVED, true, false, nullptr },
        { "a blocked contact", ContactType::BLOCKED, false, false,
          "from a blocked contact; dropped" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The requests are counted for one case at a time: the first case sends one acceptance,
        // which would otherwise still be counted in the second, where none is expected.
        gateway.clearLog();
        const QString old = VantreluxCryptoUtils::generateKey();
        // Its chat is open, with unread messages counted there.
        const ContactState contact = addContact(kStranger, c.type, old);
        store->dispatch(SelectContactReducer({ .contact = contact }));
        store->dispatch(IncrementSelectedContactUnreadCountReducer({ .amount = 3, .force = true }));
        const QString key = VantreluxCryptoUtils::generateKey();
        deliver(invite(kStranger, key));
        EXPECT_EQ(keyOf(kStranger), c.replaced ? key : old);
        const Json expected = (c.replaced ? key : old).toStdString();
        EXPECT_EQ(shown(kStranger)->getOptionsOrDefault("key"), expected);
        // The selected contact is a field of its own in the state, so it is checked apart from the
        // list entry. Its key must follow the row, and the 3 unread messages counted in it must
        // not be lost on the way.
        const ContactRef open = *store->state().contactList.selectedContact;
        EXPECT_EQ(open->getOptionsOrDefault("key"), expected);
        EXPECT_EQ(open->unreadCount, 3);
        EXPECT_EQ(row(kStranger)->type, enumText(c.type));
        EXPECT_EQ(shown(kStranger)->type, c.type);
        EXPECT_TRUE(textsOf(kStranger).isEmpty());
        EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/contacts/accept")),
                  c.accepted ? 1 : 0);
        if (c.log) {
            EXPECT_EQ(processorLogCount(QString::fromLatin1(c.log)), 1);
        }
        EXPECT_TRUE(bufferRows().empty());
    }
}

// The content decrypts well, but the text inside is no key, so the failure comes after the
// decryption. The gateway no longer holds the message by then, and the row with isProcessed false
// is what remains of it.
TEST_F(Invitations, AnUnreadableInvitationStaysUncommitted)
{
    deliver(invite(kStranger, QStringLiteral("not a key")));
    EXPECT_FALSE(row(kStranger));
    const std::vector<ServerMessageDO> rows = bufferRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows.front().isProcessed);
}

// An acceptance counts in two pairings: the other person answers an invitation that was sent, or
// the own account answers one that was received. In the other two cases the type, the key and the
// chat lines must stay as they were.
TEST_F(Invitations, AnAcceptanceIsTakenOnlyForAnInvitationInItsDirection)
{
    struct Case
    {
        const char *name;
        ContactType type;
        // True when the own account sends the acceptance, as after accepting on another device;
        // false when the other person does.
        bool own;
        ContactType after;
    };
    const Case cases[] = {
        { "the invitee accepts", ContactType::INVITE_SENT, false, ContactType::PERSON },
        { "accepted on another own device", ContactType::INVITE_RECEIVED, true,
          ContactType::PERSON },
        { "unsolicited", ContactType::INVITE_RECEIVED, false, ContactType::INVITE_RECEIVED },
        { "already a person", ContactType::PERSON, false, ContactType::PERSON },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = VantreluxCryptoUtils::generateKey();
        addContact(kStranger, c.type, key);
        MessageDO notice
            = MessageDO::createServiceMessage(kStranger, QStringLiteral("You have sent an invite"));
        // This line names an inviter in its metadata and the one below does not. Of the two, only
        // this one goes when the acceptance is taken.
        notice.setMetadata(QStringLiteral("{\"inviter\":\"server-1\"}"));
        // Fixed dates of one and two seconds after the epoch make the order certain: notice, later
        // line, then the acceptance line, which is dated far after both.
        notice.createDate = QDateTime::fromMSecsSinceEpoch(1'000);
        await(MessageDAO().insert(notice));
        // A later line that is no invitation notice stays.
        MessageDO later = MessageDO::createServiceMessage(kStranger, QStringLiteral("later"));
        later.createDate = QDateTime::fromMSecsSinceEpoch(2'000);
        await(MessageDAO().insert(later));
        Json message = accept(c.own ? kServerId : kStranger);
        // The sender is the own account here, so only the receiver tells which contact the
        // acceptance is about.
        if (c.own)
            message["receiver"] = kStranger.toStdString();
        deliver(message);
        EXPECT_EQ(row(kStranger)->type, enumText(c.after));
        EXPECT_EQ(shown(kStranger)->type, c.after);
        EXPECT_EQ(keyOf(kStranger), key);
        // Only a change of type counts as taken: INVITE_SENT to PERSON does, while PERSON to
        // PERSON does not, although the contact ends as a person.
        const bool taken = c.type != c.after;
        EXPECT_EQ(textsOf(kStranger),
                  taken ? (QStringList { "later", "User accepted invite" })
                        : (QStringList { "You have sent an invite", "later" }));
        if (taken) {
            EXPECT_EQ(shown(kStranger)->lastMsg->content, QStringLiteral("User accepted invite"));
        }
        // All cases share one chat id, so lines left here would show up in the texts of the next
        // case.
        await(MessageDAO().deleteAllByChatIds({ kStranger }));
    }
    // Two of the four cases are not taken, yet the line is expected once: one of them is passed
    // over without it.
    EXPECT_EQ(processorLogCount(QStringLiteral("of an invitation that was not sent; dropped")), 1);
}

// An older invitation may leave the key one character short, and the acceptance brings the rest:
// 127 stored characters and 1 from the content make the full 128. With all 128 stored, adding "ff"
// would make 130, so the content must be left aside.
TEST_F(Invitations, TheOlderExchangeCompletesAShortKey)
{
    const QString full = VantreluxCryptoUtils::generateKey();
    struct Case
    {
        const char *name;
        QString stored;
        QString content;
        QString key;
    };
    const Case cases[] = {
        { "127 characters and the last one", full.left(127), full.right(1), full },
        { "a full key ignores the content", full, QStringLiteral("ff"), full },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addContact(kStranger, ContactType::INVITE_SENT, c.stored);
        deliver(accept(kStranger, c.content));
        EXPECT_EQ(row(kStranger)->type, QStringLiteral("PERSON"));
        EXPECT_EQ(keyOf(kStranger), c.key);
    }
}

TEST_F(Invitations, ARejectionRemovesOnlyAPendingInvitationOfTheList)
{
    addContact(kStranger, ContactType::INVITE_SENT, VantreluxCryptoUtils::generateKey());
    MessageDO notice = MessageDO::createServiceMessage(kStranger, QStringLiteral("sent"));
    await(MessageDAO().insert(notice));
    // The message has no id of its own, and deliver() takes a copy, so the same object can be sent
    // twice as two separate events.
    Json rejected { { "sender", kStranger.toStdString() }, { "type", "INVITE_REJECT" } };
    deliver(rejected);
    EXPECT_FALSE(row(kStranger));
    EXPECT_FALSE(shown(kStranger));
    EXPECT_TRUE(textsOf(kStranger).isEmpty());

    // Stored but not in the list: nothing changes.
    ContactDO hidden;
    hidden.serverId = kStranger;
    hidden.type = enumText(ContactType::INVITE_SENT);
    hidden.color = QStringLiteral("1");
    // Written by the DAO alone, without a dispatch, so the row exists while the contact list knows
    // nothing of it.
    await(ContactDAO().insert(hidden));
    deliver(rejected);
    EXPECT_TRUE(row(kStranger));
}

TEST_F(Invitations, AGroupInvitationFromAContactStoresTheDecryptedKey)
{
    const QString chatId = gatewayGroup();
    const QString key = VantreluxCryptoUtils::generateKey();
    // The group key is encrypted with the pair key shared with the peer, so it can be opened only
    // through that contact. The message carries no title; "Team" has to come from the gateway's
    // group.
    deliver(chatInvite(chatId, kPeer, VantreluxCryptoUtils::encryptMessage(key, pairKey)));
    const ContactDO stored = *row(chatId);
    EXPECT_EQ(stored.type, QStringLiteral("INVITE_GROUP"));
    EXPECT_EQ(stored.alias, QStringLiteral("Team"));
    EXPECT_EQ(keyOf(chatId), key);
    EXPECT_EQ(textsOf(chatId), QStringList { " server-2 alias invited you to the group chat" });
    EXPECT_EQ(shown(chatId)->type, ContactType::INVITE_GROUP);
    EXPECT_TRUE(bufferRows().empty());
}

// The inviter is a known contact, but the group key was encrypted with some other key. Unlike an
// unreadable personal invitation, this one is dropped for good: no group is stored and no buffer
// row is left either.
TEST_F(Invitations, AGroupInvitationWithAnUnreadableKeyStoresNothing)
{
    const QString chatId = gatewayGroup();
    const QString wrongKey = VantreluxCryptoUtils::generateKey();
    deliver(chatInvite(
        chatId, kPeer,
        VantreluxCryptoUtils::encryptMessage(VantreluxCryptoUtils::generateKey(), wrongKey)));
    EXPECT_FALSE(row(chatId));
    EXPECT_EQ(processorLogCount(QStringLiteral("its key is unreadable; dropped")), 1);
    EXPECT_TRUE(bufferRows().empty());
}

// Covers an inviter without a contact and one whose contact is blocked. The key text is no real
// ciphertext, so the refusal cannot depend on reading it.
TEST_F(Invitations, AGroupInvitationFromAStrangerIsDeclined)
{
    const QString chatId = gatewayGroup();
    addContact(kStranger, ContactType::BLOCKED, VantreluxCryptoUtils::generateKey());
    for (const QString &inviter : { QStringLiteral("server-9"), kStranger }) {
        SCOPED_TRACE(inviter.toStdString());
        // The refusal in the first round takes the own account off this list, so it is put back
        // for the second; otherwise the last check would hold without any refusal.
        gateway.model().chats().chat(chatId)->invites = QStringList { kServerId };
        deliver(chatInvite(chatId, inviter, QStringLiteral("whatever")));
        // The refusal may still be under way when deliver() returns, so the buffer gets its own
        // wait.
        ASSERT_TRUE(settle([&] { return bufferRows().empty(); }));
        EXPECT_FALSE(row(chatId));
        // Checked at the gateway, because not storing the group would look the same on this side
        // even if no refusal had been sent.
        EXPECT_FALSE(gateway.model().chats().chat(chatId)->isInvited(kServerId));
    }
}

// All three inviters are contacts and send a key that can be decrypted, so only their role in the
// group decides whether it replaces the old one.
TEST_F(Invitations, ANewKeyForAGroupOfTheUserComesOnlyFromItsOwnerOrAModerator)
{
    struct Case
    {
        const char *name;
        QString inviter;
        bool replaced;
    };
    const Case cases[] = {
        { "the owner", kPeer, true },
        { "a moderator", QStringLiteral("server-6"), true },
        { "a plain member", QStringLiteral("server-7"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = gatewayGroup(QStringLiteral("server-6"));
        // This id is a member but not a moderator, unlike "server-6", which gatewayGroup() puts in
        // both lists.
        gateway.model().chats().chat(chatId)->members << QStringLiteral("server-7");
        const QString inviterKey = VantreluxCryptoUtils::generateKey();
        // The peer already has a contact with the fixture's pair key; the other two need one of
        // their own, or their group key could not be opened.
        if (c.inviter != kPeer)
            addContact(c.inviter, ContactType::PERSON, inviterKey);
        const QString old = VantreluxCryptoUtils::generateKey();
        storeContact(chatId, ContactType::GROUP, old);
        const QString key = VantreluxCryptoUtils::generateKey();
        deliver(chatInvite(
            chatId, c.inviter,
            VantreluxCryptoUtils::encryptMessage(key, c.inviter == kPeer ? pairKey : inviterKey)));
        EXPECT_EQ(keyOf(chatId), c.replaced ? key : old);
        // The state encrypts the group's messages with it too.
        EXPECT_EQ(shown(chatId)->getOptionsOrDefault("key"),
                  Json((c.replaced ? key : old).toStdString()));
        EXPECT_EQ(row(chatId)->type, QStringLiteral("GROUP"));
        EXPECT_TRUE(bufferRows().empty());
    }
    // Counted over the whole loop: the owner and the moderator must not cause this line, the plain
    // member causes it once.
    EXPECT_EQ(processorLogCount(QStringLiteral("by a plain member; dropped")), 1);
}

TEST_F(Invitations, AnArchivedGroupTakesTheInvitationAndLosesItWhenItEnds)
{
    const QString chatId = gatewayGroup();
    // The group is archived without a key and with an empty invites list, so both the key and the
    // own id found there later must come from the invitation.
    storeContact(chatId, ContactType::GROUP_ARCHIVED, QString(),
                 Json { { "invites", Json::array() } });
    const QString key = VantreluxCryptoUtils::generateKey();
    deliver(chatInvite(chatId, kPeer, VantreluxCryptoUtils::encryptMessage(key, pairKey)));
    EXPECT_EQ(row(chatId)->type, QStringLiteral("INVITE_GROUP_ARCHIVED"));
    EXPECT_EQ(keyOf(chatId), key);
    EXPECT_EQ(shown(chatId)->type, ContactType::INVITE_GROUP_ARCHIVED);
    EXPECT_EQ(shown(chatId)->getInfoOrDefault("invites"), Json::array({ "server-1" }));
    EXPECT_EQ(textsOf(chatId), QStringList { "You have been invited" });

    // Naming the own account ends its invitation. An archived group goes back to GROUP_ARCHIVED
    // and keeps its row and chat, while a group that was only pending is removed, as the next test
    // shows.
    deliver(chatInviteEnded(chatId, { kServerId }));
    EXPECT_EQ(row(chatId)->type, QStringLiteral("GROUP_ARCHIVED"));
    EXPECT_EQ(shown(chatId)->getInfoOrDefault("invites"), Json::array());
    EXPECT_EQ(shown(chatId)->lastMsg->content, QStringLiteral("Invitation canceled"));
}

TEST_F(Invitations, AnEndedInvitationRemovesOnlyAPendingGroup)
{
    struct Case
    {
        const char *name;
        QString chatId;
        ContactType type;
        bool removed;
    };
    const Case cases[] = {
        { "pending", QStringLiteral("group-pending"), ContactType::INVITE_GROUP, true },
        { "a member's group", QStringLiteral("group-member"), ContactType::GROUP, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = c.chatId;
        storeContact(chatId, c.type, groupKey);
        // Without a line in the chat, the pending case would find no texts whether or not they are
        // removed with the group.
        await(MessageDAO().insert(MessageDO::createServiceMessage(chatId, QStringLiteral("x"))));
        deliver(chatInviteEnded(chatId, { kServerId }));
        EXPECT_EQ(row(chatId).has_value(), !c.removed);
        EXPECT_EQ(shown(chatId).has_value(), !c.removed);
        EXPECT_EQ(textsOf(chatId).isEmpty(), c.removed);
    }
}

TEST_F(Invitations, AnotherPersonsEndedInvitationLeavesTheInvitesList)
{
    storeContact(kGroup, ContactType::GROUP, groupKey,
                 Json { { "invites", Json::array({ "server-8", "server-9" }) } });
    // The fixed id makes the delivery below the same event again and not a second rejection. The
    // followers name someone else, so the group itself stays, and the list goes from two ids to
    // "server-9" alone.
    deliver(chatInviteEnded(kGroup, { QStringLiteral("server-8") }, QStringLiteral("ended-1")));
    EXPECT_EQ(shown(kGroup)->getInfoOrDefault("invites"), Json::array({ "server-9" }));
    EXPECT_EQ(textsOf(kGroup), QStringList { "server-8 has rejected the invite to  the chat" });

    // Applied again (the program ended after the notice, before the commit): one notice.
    deliver(chatInviteEnded(kGroup, { QStringLiteral("server-8") }, QStringLiteral("ended-1")));
    EXPECT_EQ(textsOf(kGroup), QStringList { "server-8 has rejected the invite to  the chat" });
}

TEST_F(CaughtUpInvitations, TheOwnCopyOfAGroupInvitationStoresTheGroup)
{
    const QString chatId = gatewayGroup();
    // The own account is already a member at the gateway, and the copy names it as the inviter.
    // The group is therefore stored as GROUP at once, without an invitation notice.
    gateway.model().chats().chat(chatId)->members << kServerId;
    const QString key = VantreluxCryptoUtils::generateKey();
    // An own copy has no pair key to use, so the group key is encrypted for the user's own id.
    const QString sealed = await(VantreluxCryptoUtils::encryptString(key, kUserId));
    // Queued by queue() and not by deliver(), which would wait for an empty queue that only a
    // connection can bring.
    queue(chatInvite(chatId, kServerId, sealed));
    communicate();
    idle();
    EXPECT_EQ(row(chatId)->type, QStringLiteral("GROUP"));
    EXPECT_EQ(keyOf(chatId), key);
    EXPECT_EQ(shown(chatId)->type, ContactType::GROUP);
    EXPECT_TRUE(textsOf(chatId).isEmpty());
}

// The catch-up must leave the same type, key and notice as a live invitation, here for a person
// without any contact before.
TEST_F(CaughtUpInvitations, AnInvitationOfTheCatchUpIsStoredAsALiveOne)
{
    const QString key = VantreluxCryptoUtils::generateKey();
    queue(invite(kStranger, key));
    communicate();
    idle();
    EXPECT_EQ(row(kStranger)->type, QStringLiteral("INVITE_RECEIVED"));
    EXPECT_EQ(keyOf(kStranger), key);
    EXPECT_EQ(shown(kStranger)->lastMsg->content, QStringLiteral("You have been invited"));
    EXPECT_TRUE(bufferRows().empty());
}

} // namespace
} // namespace vx::test
