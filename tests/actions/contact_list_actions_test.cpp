#include "contact_action_fixture.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/draft_dao.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QSet>

namespace vx::test {
namespace {

class ContactListTest : public ContactListActionTest
{
protected:
    // A stored row only: the store learns it from the loading.
    void storeRow(const QString &serverId, const std::optional<QString> &alias, const char *type,
                  qint64 activity, Json options = Json::object())
    {
        ContactDO row;
        row.serverId = serverId;
        row.alias = alias;
        row.type = QString::fromLatin1(type);
        row.color = QStringLiteral("4278190080");
        row.setOptions(options);
        await(ContactDAO().insert(row));
        // insert stamps the time of now; the chats list orders by the stored one.
        ColumnMap fields;
        fields.set(QStringLiteral("lastActivityTime"), activity);
        await(ContactDAO().updateFields(serverId, std::move(fields)));
    }

    QStringList idsOf(const ContactList &list) const
    {
        QStringList ids;
        for (const ContactRef &contact : list)
            ids.append(contact->serverId);
        return ids;
    }
};

// Every stored contact comes with its name, last message and unread count; the lists follow
// their rules: all contacts by name ignoring case, contacts the persons and person invitations,
// chats the groups, the meta entry and every chat with a message, pinned first, then the latest.
TEST_F(ContactListTest, LoadsEveryContactWithItsChatAndOrdersTheLists)
{
    // The fixture's rows are replaced by these.
    await(ContactDAO().deleteAll());
    storeRow(QStringLiteral("p-bob"), QStringLiteral("bob"), "PERSON", 3000);
    storeRow(QStringLiteral("p-alice"), QStringLiteral("Alice"), "PERSON", 1000,
             { { "mark", -1 } });
    storeRow(QStringLiteral("p-carol"), QStringLiteral("Carol"), "PERSON", 2000,
             { { "isPined", true }, { "mark", 0 } });
    storeRow(QStringLiteral("p-dave"), QStringLiteral("dave"), "INVITE_SENT", 4000);
    storeRow(QStringLiteral("g-team"), QStringLiteral("Team"), "GROUP", 500);
    storeRow(QStringLiteral("channelMetaContact"), std::nullopt, "META", 100);
    storeRow(QStringLiteral("support"), std::nullopt, "STATIC", 50);
    storeRow(QStringLiteral("odd"), std::nullopt, "NO_SUCH_TYPE", 10);

    // bob: two unread, one own RECEIVED that never counts, one read; the newest is own.
    stored(QStringLiteral("b1"), QStringLiteral("p-bob"), QStringLiteral("p-bob"), 100,
           MessageStatus::RECEIVED);
    stored(QStringLiteral("b2"), QStringLiteral("p-bob"), QStringLiteral("p-bob"), 200,
           MessageStatus::READ);
    stored(QStringLiteral("b3"), QStringLiteral("p-bob"), QStringLiteral("p-bob"), 300,
           MessageStatus::RECEIVED);
    stored(QStringLiteral("b4"), QStringLiteral("p-bob"), kServerId, 400, MessageStatus::RECEIVED);
    // alice: all read, marked unread.
    stored(QStringLiteral("a1"), QStringLiteral("p-alice"), QStringLiteral("p-alice"), 100,
           MessageStatus::READ);
    // carol: one unread, pinned.
    stored(QStringLiteral("c1"), QStringLiteral("p-carol"), QStringLiteral("p-carol"), 100,
           MessageStatus::RECEIVED);
    await(DraftDAO().insert(DraftDO(QStringLiteral("p-bob"), QStringLiteral("half a thought"))));

    run(LoadContactListAction());

    const ContactListState &list = store->state().contactList;
    // By name ignoring case; the rows without a name come first, in no order among them.
    const QStringList all = idsOf(list.allContacts());
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(QSet<QString>(all.begin(), all.begin() + 3),
              (QSet<QString> { "channelMetaContact", "odd", "support" }));
    EXPECT_EQ(all.mid(3), (QStringList { "p-alice", "p-bob", "p-carol", "p-dave", "g-team" }));
    EXPECT_EQ(idsOf(list.contacts), (QStringList { "p-alice", "p-bob", "p-carol", "p-dave" }));
    EXPECT_EQ(idsOf(list.chats),
              (QStringList { "p-carol", "p-bob", "p-alice", "g-team", "channelMetaContact" }));

    const struct
    {
        const char *id;
        QString alias;
        int unread;
        std::optional<QString> lastId;
    } cases[] = {
        { "p-bob", QStringLiteral("bob"), 2, QStringLiteral("b4") },
        { "p-alice", QStringLiteral("Alice"), -1, QStringLiteral("a1") },
        { "p-carol", QStringLiteral("Carol"), 1, QStringLiteral("c1") },
        { "p-dave", QStringLiteral("dave"), 0, std::nullopt },
        { "g-team", QStringLiteral("Team"), 0, std::nullopt },
        { "channelMetaContact", QStringLiteral("Channels"), 0, std::nullopt },
        { "support", QString(), 0, std::nullopt },
        { "odd", QString(), 0, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const ContactState contact = entry(QString::fromLatin1(c.id));
        EXPECT_EQ(contact.alias, c.alias);
        EXPECT_EQ(contact.unreadCount, c.unread);
        ASSERT_TRUE(contact.lastMsg);
        EXPECT_EQ(contact.lastMsg->id, c.lastId);
        if (!c.lastId) {
            EXPECT_EQ(*contact.lastMsg, LastMessageState()) << "every field absent";
            EXPECT_TRUE(contact.lastMsg->metadata->is_object());
            EXPECT_TRUE(contact.lastMsg->metadata->empty());
        }
        EXPECT_FALSE(contact.avatar) << "avatars load on demand";
    }
    const ContactState bob = entry(QStringLiteral("p-bob"));
    EXPECT_EQ(bob.lastMsg->sender, kServerId);
    EXPECT_EQ(bob.lastMsg->content, QStringLiteral("text of b4"));
    EXPECT_EQ(bob.lastMsg->createDate, QDateTime::fromMSecsSinceEpoch(400));
    EXPECT_EQ(bob.lastMsg->status, MessageStatus::RECEIVED);
    EXPECT_EQ(bob.lastMsg->type, MessageType::TEXT);
    EXPECT_EQ(bob.onlineStatus, OnlineStatusType::OFFLINE);
    EXPECT_FALSE(entry(QStringLiteral("odd")).type) << "a type text that names no type";

    const DraftState *draft = store->state().drafts.find(QStringLiteral("p-bob"));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->text, QStringLiteral("half a thought"));
    EXPECT_EQ(store->state().drafts.size(), 1);
}

// Only a meta or static entry without a name of its own takes the localized one; the stored row
// keeps no name.
TEST_F(ContactListTest, TheChannelsEntryIsNamedOnlyWhenItHasNoNameOfItsOwn)
{
    const struct
    {
        const char *name;
        const char *type;
        std::optional<QString> alias;
        QString shown;
    } cases[] = {
        { "meta without a name", "META", std::nullopt, QStringLiteral("Channels") },
        { "meta with its own name", "META", QStringLiteral("My feeds"),
          QStringLiteral("My feeds") },
        { "static without a name", "STATIC", std::nullopt, QStringLiteral("Channels") },
        { "a person of that id", "PERSON", std::nullopt, QString() },
        { "unknown type", "NO_SUCH_TYPE", std::nullopt, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storeRow(QStringLiteral("channelMetaContact"), c.alias, c.type, 0);
        run(LoadContactListAction());
        EXPECT_EQ(entry(QStringLiteral("channelMetaContact")).alias, c.shown);
        const std::optional<ContactDO> row
            = await(ContactDAO().findById(QStringLiteral("channelMetaContact")));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->alias, c.alias);
    }
}

// A reload replaces the list: a contact deleted from the database leaves the store, and the
// selection stays.
TEST_F(ContactListTest, AReloadReplacesTheListAndKeepsTheSelection)
{
    run(LoadContactListAction());
    store->dispatch(SelectContactReducer({ .contact = person }));
    await(ContactDAO().remove(kOther));
    run(LoadContactListAction());
    EXPECT_FALSE(store->state().contactList.findById(kOther));
    EXPECT_TRUE(store->state().contactList.findById(kPerson));
    ASSERT_TRUE(store->state().contactList.selectedContact);
    EXPECT_EQ((*store->state().contactList.selectedContact)->serverId, kPerson);
}

// Opening a chat loads its messages first, selects it and confirms what was read in it.
TEST_F(ContactListTest, SelectingLoadsTheChatSelectsItAndConfirmsItsUnreadMessages)
{
    stored(QStringLiteral("m1"), kPerson, kPerson, 100, MessageStatus::RECEIVED);
    stored(QStringLiteral("m2"), kPerson, kServerId, 200, MessageStatus::SENT);
    ContactState chat = person;
    chat.unreadCount = 1;
    chat.onlineStatus = OnlineStatusType::ONLINE;
    run(SelectContactAction({ .contact = chat }));

    const ConversationState *conversation = store->state().conversations.find(kPerson);
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->messages.size(), 2);
    ASSERT_TRUE(store->state().contactList.selectedContact);
    EXPECT_EQ((*store->state().contactList.selectedContact)->serverId, kPerson);
    ASSERT_TRUE(pumpUntil([&] { return !readConfirmations().isEmpty(); }));
    EXPECT_EQ(readConfirmations(),
              (QList<std::pair<QString, QStringList>> { { kPerson, { "m1" } } }));
    ASSERT_TRUE(
        pumpUntil([&] { return storedStatus(QStringLiteral("m1")) == MessageStatus::READ; }));
    EXPECT_EQ(loadedStatus(kPerson, QStringLiteral("m1")), MessageStatus::READ);
}

// The conversation opens above the idle screen, brought to the message when one is given;
// while it is the panel's current page nothing is pushed and the message is not used.
TEST_F(ContactListTest, TheConversationOpensAboveTheIdleScreenUnlessItIsShown)
{
    const MessageDO target
        = stored(QStringLiteral("t1"), kPerson, kPerson, 100, MessageStatus::READ);
    const MessageState message = MessageState::fromModel(target);
    const struct
    {
        const char *name;
        QStringList above; // pushed over "/idleScreen"
        bool withMessage;
        bool screenBuilt;
        QStringList after;
        bool pushed;
        bool jumped;
    } cases[] = {
        { "idle screen only", {}, false, false, { "/idleScreen", "/conversation" }, true, false },
        { "profile over the idle screen, with a message",
          { "/contactProfile" },
          true,
          true,
          { "/idleScreen", "/conversation" },
          true,
          true },
        { "with a message, no screen built yet",
          {},
          true,
          false,
          { "/idleScreen", "/conversation" },
          true,
          false },
        { "a conversation under a profile",
          { "/conversation", "/groupProfile" },
          true,
          false,
          { "/idleScreen", "/conversation" },
          true,
          false },
        { "the conversation is shown",
          { "/conversation" },
          true,
          true,
          { "/idleScreen", "/conversation" },
          false,
          false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel.pushNamedAndRemoveAll(QStringLiteral("/idleScreen"));
        for (const QString &name : c.above)
            panel.pushNamed(name);
        const quint64 topBefore = panel.top()->id;
        screen.jumps.clear();
        ConversationScreen::setCurrent(c.screenBuilt ? &screen : nullptr);
        SelectContactAction select { .contact = other };
        if (c.withMessage)
            select.message = message;
        run(std::move(select));
        EXPECT_EQ(panelRoutes(), c.after);
        EXPECT_EQ(panel.top()->id != topBefore, c.pushed);
        if (c.pushed) {
            const std::any &argument = panel.top()->argument;
            EXPECT_EQ(argument.has_value(), c.withMessage);
            if (c.withMessage) {
                EXPECT_EQ(std::any_cast<MessageState>(argument).id, QStringLiteral("t1"));
            }
        }
        const QList<std::pair<QString, double>> jumps = c.jumped
            ? QList<std::pair<QString, double>> { { QStringLiteral("t1"), 0.1 } }
            : QList<std::pair<QString, double>> {};
        EXPECT_EQ(screen.jumps, jumps);
    }
}

// Only an offline person is asked for: the answer becomes the last visit, the status stays
// OFFLINE.
TEST_F(ContactListTest, AnOfflinePersonIsAskedWhenLastSeen)
{
    const ContactState blocked = addContact(QStringLiteral("blocked-1"), ContactType::BLOCKED, {});
    gateway.model().addAccount(QStringLiteral("user-b"), QStringLiteral("blocked-1"));
    gateway.model().account(kPerson)->lastActivityMs = 1700000000000;
    const struct
    {
        const char *name;
        ContactState contact;
        std::optional<OnlineStatusType> status;
        bool asked;
    } cases[] = {
        { "offline person", person, OnlineStatusType::OFFLINE, true },
        { "online person", person, OnlineStatusType::ONLINE, false },
        { "group", group, std::nullopt, false },
        { "blocked", blocked, OnlineStatusType::OFFLINE, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        store->dispatch(UpdateContactOnlineStatusReducer(
            { .id = kPerson, .status = OnlineStatusType::OFFLINE, .lastVisit = 5 }));
        ContactState chat = c.contact;
        chat.onlineStatus = c.status;
        run(SelectContactAction({ .contact = chat }));
        const QString path = QStringLiteral("/api/server/user/") + chat.serverId;
        if (c.asked) {
            ASSERT_TRUE(pumpUntil([&] { return entry(kPerson).lastVisitTime != 5; }));
            EXPECT_EQ(entry(kPerson).lastVisitTime, 1700000000000);
            EXPECT_EQ(entry(kPerson).onlineStatus, OnlineStatusType::OFFLINE);
            ASSERT_TRUE(store->state().contactList.selectedContact);
            EXPECT_EQ((*store->state().contactList.selectedContact)->lastVisitTime, 1700000000000)
                << "the open chat shows it too";
        } else {
            pumpFor(50ms);
        }
        EXPECT_EQ(gateway.count("GET", path), c.asked ? 1 : 0);
    }
}

TEST_F(ContactListTest, AFailedLastVisitRequestIsLoggedAndChangesNothing)
{
    store->dispatch(UpdateContactOnlineStatusReducer(
        { .id = kPerson, .status = OnlineStatusType::OFFLINE, .lastVisit = 5 }));
    gateway.fail("GET", QStringLiteral("/api/server/user/{id}"), Fault::logical(40300), 1);
    run(SelectContactAction({ .contact = entry(kPerson) }));
    ASSERT_TRUE(pumpUntil([&] { return stateLog().contains("Error in SelectContactAction"); }));
    EXPECT_EQ(entry(kPerson).lastVisitTime, 5);
    EXPECT_EQ(entry(kPerson).onlineStatus, OnlineStatusType::OFFLINE);
}

} // namespace
} // namespace vx::test
