/*
 * Runs the actions that create a group, invite people and change its roles against the fixture's
 * gateway model, then compares the gateway's chat, the stored contact row, the store state, the
 * service messages and the toasts. SetUp prepares contacts with known pair keys, and makeGroup
 * writes one set of roles to gateway, row and state, so that a later difference comes from the
 * action under test. Most tests walk a table of cases, building a fresh group or resetting logs
 * and toasts between them. The last two tests overlap actions on one group and check that neither
 * overwrites what the other wrote.
 */
#include "action_fixture.h"

#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/groups/group_role_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>

namespace vx::test {
namespace {

const QString kAnn = QStringLiteral("server-ann");
const QString kBob = QStringLiteral("server-bob");
const QString kCid = QStringLiteral("server-cid");
// Has an account on the gateway but no contact row, so a message about this member has no alias to
// show and falls back to the server id.
const QString kStranger = QStringLiteral("server-stranger");
// Invited, with no account of its own on the gateway.
const QString kDan = QStringLiteral("server-dan");
// Tests compare the whole toast list with this single text, so a second toast fails them just as a
// missing one does.
const QString kNoConnection = QStringLiteral("No connection to server");

// Anything that is not an array, null included, reads as an empty list, so a check for an empty
// list cannot tell a missing field from an empty one. An element that is not a string throws.
QStringList textsOf(const Json &list)
{
    QStringList ids;
    if (list.is_array()) {
        for (const Json &id : list)
            ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

// The account with three contacts that share a pair key with it, the row "user" with its user
// id, and the toasts the store showed.
class GroupActionsTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // Creating a group needs the user id to encrypt the copy for the account's own devices;
        // without it CreateGroupAction fails, as the "no user id" case shows.
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "userId", kUserId.toStdString() } }));
        for (const QString &id : { kAnn, kBob, kCid }) {
            gateway.model().addAccount(QStringLiteral("user-") + id, id);
            // The key is kept here as well as in the contact, so a test can open the copy of the
            // group key that an action encrypted for this contact.
            keys.insert(id, VantreluxCryptoUtils::generateKey());
            addContact(id, ContactType::PERSON, keys.value(id));
        }
        // Only the gateway learns of this account: no contact row and no pair key are created for
        // it.
        gateway.model().addAccount(QStringLiteral("user-stranger"), kStranger);
        store->setToast([this](const QString &text) { toasts.append(text); });
    }

    // A group on the gateway and as a row with the same roles (the own account among the
    // members), keyed with `groupKey`.
    QString makeGroup(const QString &admin, const QStringList &members,
                      const QStringList &moderators = {}, const QStringList &invites = {})
    {
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(admin, "Team");
        for (const QString &id : members) {
            // An id the chat already lists is skipped, so callers can name the admin among the
            // members without listing it twice.
            if (!chat.members.contains(id))
                chat.members.append(id);
        }
        chat.moderators = moderators;
        chat.invites = invites;
        // The contact has to exist before its row can be loaded and given the roles below.
        addContact(chat.id, ContactType::GROUP, groupKey);
        ContactDO row = *await(ContactDAO().findById(chat.id));
        Json info = Json::object();
        info["admin"] = admin.toStdString();
        // Taken from the chat and not from the parameter, so row and gateway hold the same members
        // in the same order; the tests compare these lists by order too.
        info["members"] = json::write(chat.members);
        info["moderators"] = json::write(moderators);
        info["invites"] = json::write(invites);
        row.setInfo(info);
        await(ContactDAO().update(row));
        // The update above went to the database only. The state gets the same row here, because
        // some actions are handed a contact from the state and the tests check it as well.
        store->dispatch(UpdateContactReducer({ .contact = ContactState::fromModel(row) }));
        return chat.id;
    }

    // Reads the database afresh on each call. The row must exist, since the result is dereferenced
    // without a check.
    ContactDO row(const QString &id) { return *await(ContactDAO().findById(id)); }
    // A missing key gives an empty list, which lets a test expect "no invites" whether or not the
    // row has the field.
    QStringList infoList(const QString &id, const char *key)
    {
        return textsOf(row(id).getInfo().value(key, Json::array()));
    }
    // Keeps the order in which storedMessages returns the messages, so expected texts are listed
    // in that order. A message without content counts as an empty text and is not dropped.
    QStringList serviceTexts(const QString &chatId)
    {
        QStringList texts;
        for (const MessageDO &message : storedMessages()) {
            if (message.chatId == chatId && message.type == MessageType::SERVICE)
                texts.append(message.content.value_or(QString()));
        }
        return texts;
    }
    // The contact must be in the state's list; the result is dereferenced unchecked.
    ContactRef stateOf(const QString &id) { return *store->state().contactList.findById(id); }
    // Needs at least one chat in the list. Used to check that a new service message brings its
    // group to the top.
    QString topChat() { return store->state().contactList.chats.at(0)->serverId; }

    QHash<QString, QString> keys;
    // Shared by the groups makeGroup builds within one test, so an invitee's decrypted copy can be
    // compared with it directly.
    const QString groupKey = VantreluxCryptoUtils::generateKey();
    QStringList toasts;
};

// --- creation

TEST_F(GroupActionsTest, CreatingAGroupHandsEachMemberACopyOnlyItsPairKeyOpens)
{
    int failures = 0;
    run(CreateGroupAction({ .alias = QStringLiteral("Team"),
                            .onFailure = [&failures] { ++failures; },
                            .members = { kAnn, kBob, kCid } }));
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(toasts.isEmpty());

    const QStringList ids = gateway.model().chats().ids();
    // Stops the test here if no chat was created, because ids.first() on the next line needs an
    // entry.
    ASSERT_EQ(ids.size(), 1);
    const gateway::ChatsModel::Chat &chat = *gateway.model().chats().chat(ids.first());
    // One copy for each of the three invited contacts and one for the own account.
    ASSERT_EQ(chat.keys.size(), 4);

    const ContactDO group = row(chat.id);
    const QString groupKeyOfRow = group.getOptions().value("key", "").c_str();
    // A row without the option would give an empty string, so the length is asserted before the
    // copies are compared with it.
    ASSERT_EQ(groupKeyOfRow.size(), 128);
    for (const QString &member : { kAnn, kBob, kCid }) {
        SCOPED_TRACE(member.toStdString());
        const QString copy = chat.keys.value(member);
        EXPECT_NE(copy, groupKeyOfRow) << "never in plain text";
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(copy, keys.value(member)), groupKeyOfRow);
    }
    // The own devices' copy: under the account's user id.
    EXPECT_EQ(await(VantreluxCryptoUtils::decryptString(chat.keys.value(kServerId), kUserId)),
              groupKeyOfRow);

    EXPECT_EQ(group.type, "GROUP");
    EXPECT_EQ(group.alias, "Team");
    EXPECT_EQ(group.getInfo()["admin"], kServerId.toStdString());
    // The three contacts are passed as members but are not members yet: the new row lists the own
    // account alone.
    EXPECT_EQ(textsOf(group.getInfo()["members"]), QStringList { kServerId });
    // Without a picture the field is present and null; the next test covers the case where it
    // holds an id.
    EXPECT_TRUE(group.getInfo()["avatarId"].is_null());
    EXPECT_FALSE(group.getInfo().contains("invites"));
    ASSERT_TRUE(store->state().contactList.findById(chat.id));
    EXPECT_EQ(stateOf(chat.id)->unreadCount, 0);
    EXPECT_TRUE(serviceTexts(chat.id).isEmpty());
}

TEST_F(GroupActionsTest, ANewGroupsPictureIsCachedUnderItsAvatarId)
{
    AppDirectoriesPaths paths;
    paths.avatarsPath = home.path() + QStringLiteral("/avatars");
    QDir().mkpath(paths.avatarsPath);
    // Has to happen before the action runs, because the action writes the picture into this
    // avatars directory.
    context->setSystemPaths(paths);
    const QByteArray picture("\xff\xd8 a picture", 11);
    run(CreateGroupAction(
        { .alias = QStringLiteral("Team"), .avatar = picture, .members = { kAnn } }));
    const ContactDO group = row(gateway.model().chats().ids().first());
    const QString avatarId = QString::fromStdString(group.getInfo()["avatarId"].get<std::string>());
    EXPECT_EQ(group.avatar, picture);
    // The picture is expected in two places, in the row itself and in a file named after the
    // avatar id the row carries.
    QFile file(paths.avatarsPath + QStringLiteral("/") + avatarId + QStringLiteral(".jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
}

// Every failure runs the callback once and shows the notice; nothing is stored, and the group
// key never leaves unencrypted.
TEST_F(GroupActionsTest, AFailedCreationStoresNothing)
{
    // Two contacts whose pair keys cannot be used, one empty and one of three characters. Neither
    // can encrypt a copy of the group key, so creation has to stop before its request.
    addContact(QStringLiteral("server-nokey"), ContactType::PERSON, QString());
    addContact(QStringLiteral("server-shortkey"), ContactType::PERSON, QStringLiteral("abc"));
    // The flags say how to break the case, and `sent` says whether the request is expected to go
    // out. For "request refused" they read false, true, true: the user id stays, the gateway
    // refuses, and one request is logged.
    const struct
    {
        const char *name;
        QStringList members;
        bool dropUserId = false;
        bool refused = false;
        bool sent = false;
    } cases[] = {
        { "member without a pair key", { kAnn, QStringLiteral("server-nokey") } },
        { "member with a short pair key", { QStringLiteral("server-shortkey") } },
        { "member not in the contact list", { QStringLiteral("server-unknown") } },
        { "no user id", { kAnn }, true },
        { "request refused", { kAnn }, false, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dropUserId)
            await(ServiceDAO().removeFields(QStringLiteral("user"), { "userId" }));
        if (c.refused)
            gateway.fail("POST", QStringLiteral("/api/server/chat"), Fault::logical(40000));
        gateway.clearLog();
        toasts.clear();
        // Contacts and log entries pile up over the cases, so both are counted before the action
        // and compared with the counts after it.
        const qsizetype contacts = store->state().contactList.allContacts().size();
        const qsizetype logged = stateLog().count(QStringLiteral("Error in CreateGroupAction"));
        int failures = 0;
        run(CreateGroupAction({ .alias = QStringLiteral("Team"),
                                .onFailure = [&failures] { ++failures; },
                                .members = c.members }));
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(toasts, QStringList { kNoConnection });
        // Zero requests in the cases with a bad key, an unknown member or no user id: one unusable
        // member stops the whole creation, even when another member, such as Ann in the first
        // case, has a good key.
        EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/chat")).size(),
                  c.sent ? 1 : 0);
        EXPECT_TRUE(gateway.model().chats().ids().isEmpty());
        EXPECT_EQ(store->state().contactList.allContacts().size(), contacts);
        EXPECT_EQ(stateLog().count(QStringLiteral("Error in CreateGroupAction")), logged + 1);
        // Puts back the user id that the "no user id" case removed; otherwise the following case
        // would fail for that reason and not for its own.
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "userId", kUserId.toStdString() } }));
    }
}

// --- invitations

TEST_F(GroupActionsTest, InvitingRecordsTheInviteesOnceAndNamesThemInOneMessage)
{
    // Ann starts out invited. Inviting Ann and Bob turns the list [ann] into [ann, bob], not [ann,
    // ann, bob], while the message still names both.
    const QString group = makeGroup(kServerId, { kServerId, kCid }, {}, { kAnn });
    run(AddGroupMemberAction({ .groupId = group, .members = { kAnn, kBob } }));
    EXPECT_EQ(infoList(group, "invites"), (QStringList { kAnn, kBob }));
    EXPECT_EQ(gateway.model().chats().chat(group)->invites, (QStringList { kAnn, kBob }));
    // Ann's and Bob's copies open with their pair keys.
    for (const QString &id : { kAnn, kBob })
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(
                      gateway.model().chats().chat(group)->keys.value(id), keys.value(id)),
                  groupKey);
    // The contacts' aliases are their ids followed by " alias", so the text begins "You have
    // invited server-ann alias, server-bob alias".
    const QString text
        = QStringLiteral("You have invited %1 alias, %2 alias to the chat").arg(kAnn, kBob);
    EXPECT_EQ(serviceTexts(group), QStringList { text });
    EXPECT_EQ(topChat(), group);
    // The new message has to reach the state as well as the history, where the chat list takes its
    // last message from.
    EXPECT_EQ(stateOf(group)->lastMsg->content, text);
    EXPECT_EQ(textsOf(stateOf(group)->getInfoOrDefault("invites")), (QStringList { kAnn, kBob }));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(GroupActionsTest, AnInvitationThatCannotGoChangesNothing)
{
    // One group serves all the cases, which works only because none of them may change it; an
    // invitee left by one case would fail the checks of the next.
    const QString group = makeGroup(kServerId, { kServerId });
    addContact(QStringLiteral("server-nokey"), ContactType::PERSON, QString());
    const struct
    {
        const char *name;
        QString groupId;
        QStringList members;
        bool refused = false;
    } cases[] = {
        { "no group row", QStringLiteral("no-such-group"), { kAnn } },
        { "member without a pair key", group, { kAnn, QStringLiteral("server-nokey") } },
        { "request refused", group, { kAnn }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        toasts.clear();
        if (c.refused)
            gateway.fail("POST", QStringLiteral("/api/server/chat/invite"), Fault::logical(40300));
        const qsizetype logged = stateLog().count(QStringLiteral("AddGroupMemberAction"));
        run(AddGroupMemberAction({ .groupId = c.groupId, .members = c.members }));
        // A missing row or a member without a usable key is found before the request, so only the
        // refused case reaches the gateway.
        EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/chat/invite")).size(),
                  c.refused ? 1 : 0);
        // Only a refused request is the user's to hear of.
        EXPECT_EQ(toasts, c.refused ? QStringList { kNoConnection } : QStringList());
        EXPECT_TRUE(infoList(group, "invites").isEmpty());
        EXPECT_TRUE(serviceTexts(group).isEmpty());
        EXPECT_EQ(stateLog().count(QStringLiteral("AddGroupMemberAction")), logged + 1);
    }
}

// --- roles and members

TEST_F(GroupActionsTest, RoleChangesOfTheOwnerLandWithTheirMessages)
{
    const QString ann = kAnn + QStringLiteral(" alias");
    const QString bob = kBob + QStringLiteral(" alias");
    const QString cid = kCid + QStringLiteral(" alias");
    // The order matters: the expected lists below are compared element by element, and a kick must
    // leave the remaining members in this order.
    const QStringList everybody { kServerId, kAnn, kBob, kCid, kStranger };
    // Each case acts on a fresh group owned by the own account, with Ann as moderator and Dan
    // invited. The fields after `act` are what row and state must hold afterwards, and `texts` the
    // service messages in order.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> act;
        QStringList members;
        QStringList moderators;
        QStringList invites;
        QString admin;
        QStringList texts;
    } cases[] = {
        { "add moderators, one already",
          [this](const QString &g) {
              // Ann is a moderator already: the list goes from [ann] to [ann, bob] without a
              // duplicate, yet a message is written for each of the two ids.
              run(AddModeratorsAction({ .groupId = g, .ids = { kAnn, kBob } }));
          },
          everybody,
          { kAnn, kBob },
          { kDan },
          kServerId,
          { "You added " + ann + " to moderators", "You added " + bob + " to moderators" } },
        { "remove a moderator",
          [this](const QString &g) {
              run(DeleteModeratorsAction({ .groupId = g, .ids = { kAnn } }));
          },
          everybody,
          {},
          { kDan },
          kServerId,
          { "You kicked " + ann + " from moderators" } },
        { "kick a moderator and a member without a contact entry",
          [this](const QString &g) {
              // A kick clears the moderator role too, so moderators goes from [ann] to empty. The
              // stranger has no contact entry and appears in the message by id.
              run(DeleteMembersAction({ .groupId = g, .ids = { kAnn, kStranger } }));
          },
          { kServerId, kBob, kCid },
          {},
          { kDan },
          kServerId,
          { "You kicked " + ann + " from the chat",
            "You kicked " + kStranger + " from the chat" } },
        { "withdraw an invitation",
          [this](const QString &g) { run(DeleteInvitesAction({ .groupId = g, .ids = { kDan } })); },
          everybody,
          { kAnn },
          {},
          kServerId,
          {} },
        { "hand the group over",
          [this](const QString &g) {
              // Only the admin changes. The former owner stays a member and is not made a
              // moderator.
              run(DelegateOwnerAction({ .groupId = g, .serverId = kCid }));
          },
          everybody,
          { kAnn },
          { kDan },
          kCid,
          { "You delegated chat owner rights to " + cid } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString group = makeGroup(kServerId, everybody, { kAnn }, { kDan });
        c.act(group);
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_EQ(infoList(group, "members"), c.members);
        EXPECT_EQ(infoList(group, "moderators"), c.moderators);
        EXPECT_EQ(infoList(group, "invites"), c.invites);
        EXPECT_EQ(row(group).getInfo()["admin"], c.admin.toStdString());
        EXPECT_EQ(serviceTexts(group), c.texts);
        // The state shows the row as written.
        const ContactRef state = stateOf(group);
        EXPECT_EQ(textsOf(state->getInfoOrDefault("members")), c.members);
        EXPECT_EQ(textsOf(state->getInfoOrDefault("invites")), c.invites);
        // Withdrawing an invitation writes no service message, so that case has no last message to
        // compare.
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(topChat(), group);
            // With several messages from one action, the last one written is the one the chat list
            // shows.
            EXPECT_EQ(state->lastMsg->content, c.texts.last());
        }
    }
}

// What the service refuses changes no row, no list and no history; each side is allowed only
// what its role allows.
TEST_F(GroupActionsTest, RoleChangesTheServiceRefusesChangeNothing)
{
    // Ann owns the group in each case, so the own account acts as a plain member or, when listed
    // in `moderators`, as a moderator. The two cases with `lands` set show that the refusals
    // depend on the role and not on the request as such.
    const struct
    {
        const char *name;
        QString admin;
        QStringList moderators;
        std::function<void(const QString &)> act;
        bool lands;
    } cases[] = {
        { "a member adds a moderator",
          kAnn,
          {},
          [this](const QString &g) { run(AddModeratorsAction({ .groupId = g, .ids = { kBob } })); },
          false },
        { "a moderator kicks a member",
          kAnn,
          { kServerId },
          [this](const QString &g) { run(DeleteMembersAction({ .groupId = g, .ids = { kBob } })); },
          true },
        { "a moderator kicks a moderator",
          kAnn,
          { kServerId, kBob },
          [this](const QString &g) { run(DeleteMembersAction({ .groupId = g, .ids = { kBob } })); },
          false },
        { "a moderator kicks the owner",
          kAnn,
          { kServerId },
          [this](const QString &g) { run(DeleteMembersAction({ .groupId = g, .ids = { kAnn } })); },
          false },
        { "a moderator hands the group over",
          kAnn,
          { kServerId },
          [this](const QString &g) {
              run(DelegateOwnerAction({ .groupId = g, .serverId = kBob }));
          },
          false },
        { "a member withdraws an invitation",
          kAnn,
          {},
          [this](const QString &g) { run(DeleteInvitesAction({ .groupId = g, .ids = { kCid } })); },
          false },
        { "a moderator withdraws an invitation",
          kAnn,
          { kServerId },
          [this](const QString &g) { run(DeleteInvitesAction({ .groupId = g, .ids = { kCid } })); },
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // No fault is set in this test: the outcome follows from the roles written here. Bob is a
        // member in each case, and a moderator too in one; Cid is the invitee to withdraw.
        const QString group
            = makeGroup(c.admin, { c.admin, kServerId, kBob }, c.moderators, { kCid });
        const ContactDO before = row(group);
        c.act(group);
        if (c.lands) {
            EXPECT_TRUE(toasts.isEmpty());
            // A change that was allowed must be visible in the stored info, or the refused cases
            // would prove nothing.
            EXPECT_NE(row(group).info, before.info);
            continue;
        }
        EXPECT_EQ(toasts, QStringList { kNoConnection });
        EXPECT_EQ(row(group).info, before.info);
        EXPECT_TRUE(serviceTexts(group).isEmpty());
        // The state is compared with the info from before the action, so a change shown early and
        // not taken back would be caught.
        EXPECT_EQ(stateOf(group)->infoOrEmpty(), before.getInfo());
    }
}

TEST_F(GroupActionsTest, ChangesOfAGroupWithoutARowSendNothing)
{
    const QString group = makeGroup(kServerId, { kServerId, kAnn });
    // Only the row goes; the gateway still has the group with the own account as owner. The
    // silence checked below therefore comes from the missing row and not from a lack of rights.
    await(ContactDAO().remove(group));
    // Cleared after the set-up, so that the check for no requests counts those of the three
    // actions alone.
    gateway.clearLog();
    run(DeleteInvitesAction({ .groupId = group, .ids = { kAnn } }));
    run(DeleteMembersAction({ .groupId = group, .ids = { kAnn } }));
    run(AddModeratorsAction({ .groupId = group, .ids = {} }));
    EXPECT_TRUE(gateway.requests().isEmpty());
    // The kick is refused before its request and only logged.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(stateLog().contains("Error in Action DeleteMembersAction"));
}

// Changes of one group started together run one after another: each reads the row the one
// before wrote, so both land; a refused one in between changes nothing.
TEST_F(GroupActionsTest, ChangesOfOneGroupStartedTogetherAllLand)
{
    const QString group = makeGroup(kServerId, { kServerId, kAnn, kBob, kCid });
    const QString other = makeGroup(kServerId, { kServerId, kAnn });
    const QString eve = QStringLiteral("server-eve");
    gateway.model().addAccount(QStringLiteral("user-eve"), eve);
    // Eve needs a pair key, since an invitation without one stops before its request.
    addContact(eve, ContactType::PERSON, VantreluxCryptoUtils::generateKey());
    gateway.fail("DELETE", QStringLiteral("/api/server/chat/moderator"), Fault::logical(40000));
    // The actions are started without waiting in between, so they are pending together. Were each
    // to work from the row as it stood at the start, the last write would undo the others.
    Pending<void> first(
        store->dispatchFuture(AddModeratorsAction({ .groupId = group, .ids = { kAnn } })));
    // Refused through the fault set above. Had it landed, Ann would be missing from the moderators
    // at the end.
    Pending<void> refused(
        store->dispatchFuture(DeleteModeratorsAction({ .groupId = group, .ids = { kAnn } })));
    Pending<void> second(
        store->dispatchFuture(AddGroupMemberAction({ .groupId = group, .members = { eve } })));
    Pending<void> third(
        store->dispatchFuture(DeleteMembersAction({ .groupId = group, .ids = { kCid } })));
    // A second group changes at the same time and must end with its own moderator, untouched by
    // the changes of the first.
    Pending<void> elsewhere(
        store->dispatchFuture(AddModeratorsAction({ .groupId = other, .ids = { kAnn } })));
    for (Pending<void> *p : { &first, &refused, &second, &third, &elsewhere })
        ASSERT_TRUE(p->wait());
    EXPECT_EQ(infoList(group, "moderators"), QStringList { kAnn });
    // Cid's kick and Eve's invitation go into the same row: a stale write by either would bring
    // Cid back or lose Eve.
    EXPECT_EQ(infoList(group, "members"), (QStringList { kServerId, kAnn, kBob }));
    EXPECT_EQ(infoList(group, "invites"), QStringList { eve });
    EXPECT_EQ(infoList(other, "moderators"), QStringList { kAnn });
    // Exactly one toast, for the refused removal; the changes queued around it finish without one.
    EXPECT_EQ(toasts, QStringList { kNoConnection });
    const ContactRef state = stateOf(group);
    EXPECT_EQ(textsOf(state->getInfoOrDefault("moderators")), QStringList { kAnn });
    EXPECT_EQ(textsOf(state->getInfoOrDefault("members")), (QStringList { kServerId, kAnn, kBob }));
}

// An action that changes one field of a group writes that field into the row and the state as
// they are when it lands: what another action changed while its request ran stays.
TEST_F(GroupActionsTest, AChangeOfOneFieldKeepsWhatChangedMeanwhile)
{
    const QString kMember = QStringLiteral("/api/server/chat/member");
    const QString kInvite = QStringLiteral("/api/server/chat/invite");
    const QString kMute = QStringLiteral("/api/server/contacts/notification/restriction");
    const QString kMutedList
        = QStringLiteral("/api/server/contacts/notification/restriction/senders");
    const QString kReceipt = QStringLiteral("/api/server/message/protocol/status");
    // The kick and the mute below serve as the change made meanwhile; other cases start the same
    // actions as the delayed one, so both orders are covered.
    const auto kick = [this](const QString &g) {
        run(DeleteMembersAction({ .groupId = g, .ids = { kBob } }));
    };
    // The contact is taken from the state at the moment of the call, so the toggle starts from the
    // current mute setting.
    const auto mute = [this](const QString &g) {
        run(ToggleMuteContactsAction({ .contacts = { *stateOf(g) } }));
    };
    using Start = std::function<QCoro::Task<>(const QString &)>;
    // `start` hands back the running action without waiting for it, and `meanwhile` runs another
    // to its end. The remaining fields must show the effect of both.
    const struct
    {
        const char *name;
        QByteArray method;
        QString path;
        Start start;
        std::function<void(const QString &)> meanwhile;
        QStringList members;
        QStringList invites;
        // Options the row holds afterwards; the state too when `inState`.
        Json options;
        bool inState = true;
    } cases[] = {
        { "a kick while the group is muted",
          "DELETE",
          kMember,
          [this](const QString &g) -> QCoro::Task<> {
              return store->dispatchFuture(DeleteMembersAction({ .groupId = g, .ids = { kBob } }));
          },
          mute,
          { kServerId, kAnn },
          { kDan },
          { { "isMuted", true } } },
        { "an invitation withdrawn while the chat is marked unread",
          "DELETE",
          kInvite,
          [this](const QString &g) -> QCoro::Task<> {
              // Marking the chat writes an option while the withdrawal writes the info: the mark
              // of -1 must survive, and Dan must still disappear from the invites.
              return store->dispatchFuture(DeleteInvitesAction({ .groupId = g, .ids = { kDan } }));
          },
          [this](const QString &g) { run(ToggleContactMarkAction({ .contact = *stateOf(g) })); },
          { kServerId, kAnn, kBob },
          {},
          { { "mark", -1 } } },
        { "an invitation while the group is muted",
          "POST",
          kInvite,
          [this](const QString &g) -> QCoro::Task<> {
              return store->dispatchFuture(
                  AddGroupMemberAction({ .groupId = g, .members = { kCid } }));
          },
          mute,
          { kServerId, kAnn, kBob },
          { kDan, kCid },
          { { "isMuted", true } } },
        { "muting while a member is kicked",
          "POST",
          kMute,
          [this](const QString &g) -> QCoro::Task<> {
              return store->dispatchFuture(
                  ToggleMuteContactsAction({ .contacts = { *stateOf(g) } }));
          },
          kick,
          { kServerId, kAnn },
          { kDan },
          { { "isMuted", true } } },
        { "the muted list read while a member is kicked",
          "GET",
          kMutedList,
          [this](const QString &g) -> QCoro::Task<> {
              // Muted on the gateway alone, so the row can learn of it only through the list this
              // action reads.
              gateway.model().contacts().mute(
                  kServerId, { .serverId = g, .type = QStringLiteral("GROUP_CHAT") });
              return store->dispatchFuture(UpdateMutedContactsAction());
          },
          kick,
          { kServerId, kAnn },
          { kDan },
          { { "isMuted", true } } },
        { "reading while another writer stores an option",
          "PUT",
          kReceipt,
          [this](const QString &g) -> QCoro::Task<> {
              // Gives the action a received message from Ann to confirm. The id contains the
              // group's id, which keeps it distinct from messages of other groups.
              MessageDO message(g, QStringLiteral("hello"), clock.now(), QStringLiteral("m-") + g,
                                QStringLiteral("{}"), MessageStatus::RECEIVED, MessageType::TEXT);
              message.sender = kAnn;
              await(MessageDAO().insert(message));
              return store->dispatchFuture(ConfirmReadMessageAction({ .contact = *stateOf(g) }));
          },
          [this](const QString &g) {
              ContactDO stored = row(g);
              stored.setOption(QStringLiteral("isPined"), true);
              // This writer changes the row and not the state, which is why the case sets
              // `inState` to false: the option is expected in the row only.
              await(ContactDAO().update(stored));
          },
          { kServerId, kAnn, kBob },
          { kDan },
          { { "isPined", true }, { "mark", 0 } },
          false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the own account, Ann and Bob as members and Dan invited, so an
        // expected list that differs shows a change made by one of the two actions.
        const QString group = makeGroup(kServerId, { kServerId, kAnn, kBob }, {}, { kDan });
        // Holds the reply back for five seconds, which leaves room for the other change before the
        // first action lands.
        gateway.fail(c.method, c.path, Fault::delayed(std::chrono::seconds(5)));
        Pending<void> first(c.start(group));
        ASSERT_TRUE(pumpUntil([&] { return gateway.count(c.method, c.path) >= 1; }));
        c.meanwhile(group);
        // Comes after `meanwhile`: moving the clock earlier would let the delayed reply through
        // and the two changes would no longer overlap.
        advance(std::chrono::seconds(5));
        ASSERT_TRUE(first.wait());
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_EQ(infoList(group, "members"), c.members);
        EXPECT_EQ(infoList(group, "invites"), c.invites);
        const ContactRef state = stateOf(group);
        EXPECT_EQ(textsOf(state->getInfoOrDefault("members")), c.members);
        EXPECT_EQ(textsOf(state->getInfoOrDefault("invites")), c.invites);
        const Json stored = row(group).getOptions();
        for (const auto &[key, value] : c.options.items()) {
            // Only the options named in the case are compared. One missing from the row reads as
            // null, which differs from the expected value and fails.
            EXPECT_EQ(stored.value(key, Json()), value) << key << " in the row";
            if (c.inState) {
                EXPECT_EQ(state->getOptionsOrDefault(key.c_str()), value) << key << " in the state";
            }
        }
    }
}

} // namespace
} // namespace vx::test
