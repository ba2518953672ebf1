#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux_fixture.h"

namespace vx {
namespace {

using test::idsOf;
using test::person;

const qint64 kNow = 1'700'000'000'000;

QStringList infoIds(const ContactState &contact, const char *key)
{
    QStringList ids;
    for (const Json &id : contact.getInfoOrDefault(key, Json::array()))
        ids.append(QString::fromStdString(id.get<std::string>()));
    return ids;
}

ContactState group(const QString &id, Json info)
{
    ContactState contact = person(id, id, 0);
    contact.type = ContactType::GROUP;
    contact.info = Shared<Json>(std::move(info));
    return contact;
}

MessageDO serviceRow(const QString &chatId)
{
    return MessageDO(chatId, QStringLiteral("joined"), QDateTime::fromMSecsSinceEpoch(5),
                     QStringLiteral("svc"), QStringLiteral("{}"), MessageStatus::READ,
                     MessageType::SERVICE);
}

struct ContactReducerCase
{
    const char *name;
    QList<ContactState> contacts;
    std::optional<QString> selected;
    std::function<void(AppStore &)> act;
    bool changes;
    std::function<void(const ContactListState &)> check;
};

class ContactReducersTest : public test::StoreFixture
{
protected:
    void runCases(const QList<ContactReducerCase> &cases)
    {
        for (const ContactReducerCase &c : cases) {
            SCOPED_TRACE(c.name);
            AppState state = AppState::initialState();
            ContactList all;
            for (const ContactState &contact : c.contacts)
                all.append(ContactRef(contact));
            state.contactList = state.contactList.withAllContacts(all);
            if (c.selected)
                state.contactList.selectedContact = *state.contactList.findById(*c.selected);
            expectChange(std::move(state), c.act, c.changes);
            if (c.check)
                c.check(store.state().contactList);
        }
    }
};

TEST_F(ContactReducersTest, LiftUpAndLastMessage)
{
    const QList<ContactState> pinnedTwo { person("p1", "P1", 50, true),
                                          person("p2", "P2", 40, true), person("a", "A", 30),
                                          person("b", "B", 20) };
    LastMessageState read;
    read.id = QStringLiteral("m1");
    read.status = MessageStatus::READ;
    ContactState withRead = person("r", "R", 10);
    withRead.lastMsg = read;
    LastMessageState fresh;
    fresh.id = QStringLiteral("m2");
    fresh.content = QStringLiteral("hi");

    runCases({
        { "an unpinned chat goes below the pinned ones", pinnedTwo, std::nullopt,
          [](AppStore &s) { s.dispatch(LiftUpContactReducer({ .id = QStringLiteral("b") })); },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.chats), QStringList({ "p1", "p2", "b", "a" }));
              EXPECT_EQ(l.chats.at(2)->lastActivityTime, kNow);
              EXPECT_EQ((*l.findById(QStringLiteral("b")))->lastActivityTime, kNow);
              EXPECT_TRUE(l.chats.at(2).isSameObject(*l.findById(QStringLiteral("b"))));
          } },
        { "a pinned chat goes to the very top", pinnedTwo, std::nullopt,
          [](AppStore &s) { s.dispatch(LiftUpContactReducer({ .id = QStringLiteral("p2") })); },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.chats), QStringList({ "p2", "p1", "a", "b" }));
          } },
        { "a contact without chat enters the chats",
          { person("a", "A", 30), person("n", "N", 0, false, false) },
          "n",
          [](AppStore &s) { s.dispatch(LiftUpContactReducer({ .id = QStringLiteral("n") })); },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.chats), QStringList({ "n", "a" }));
              EXPECT_EQ(l.chats.at(0)->lastActivityTime, kNow);
              EXPECT_EQ((*l.selectedContact)->lastActivityTime, 0);
          } },
        { "an unknown id changes nothing",
          pinnedTwo,
          std::nullopt,
          [](AppStore &s) { s.dispatch(LiftUpContactReducer({ .id = QStringLiteral("zz") })); },
          false,
          {} },
        { "only a status sets it even on a read message",
          { withRead },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateLastMsgReducer({ .chatId = QStringLiteral("r"),
                                                .lastMsg = std::nullopt,
                                                .status = MessageStatus::SENT }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(l.chats.at(0)->lastMsg->status, MessageStatus::SENT);
              EXPECT_EQ(l.chats.at(0)->lastMsg->id, QStringLiteral("m1"));
          } },
        { "a new last message keeps the chat's place", pinnedTwo, "b",
          [fresh](AppStore &s) {
              s.dispatch(UpdateLastMsgReducer({ .chatId = QStringLiteral("b"), .lastMsg = fresh }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.chats), QStringList({ "p1", "p2", "a", "b" }));
              EXPECT_EQ(l.chats.at(3)->lastMsg->content, QStringLiteral("hi"));
              EXPECT_EQ((*l.selectedContact)->lastMsg->id, QStringLiteral("m-b"));
              EXPECT_EQ(l.contacts.at(indexOfContact(l.contacts, "b"))->lastMsg->content,
                        QStringLiteral("hi"));
          } },
        { "no chat id changes nothing",
          pinnedTwo,
          std::nullopt,
          [fresh](AppStore &s) {
              s.dispatch(UpdateLastMsgReducer({ .chatId = QString(), .lastMsg = fresh }));
          },
          false,
          {} },
    });
}

TEST_F(ContactReducersTest, UnreadCounts)
{
    ContactState marked = person("m", "M");
    marked.unreadCount = -1;
    ContactState two = person("t", "T");
    two.unreadCount = 2;
    const QList<ContactState> contacts { marked, person("z", "Z"), two };
    auto unread = [](const ContactListState &l, const char *id) {
        return (*l.findById(QString::fromLatin1(id)))->unreadCount;
    };
    runCases({
        { "a chat marked unread goes to 1", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(IncrementUnreadCountReducer({ .id = QStringLiteral("m") }));
          },
          true,
          [&](const ContactListState &l) {
              EXPECT_EQ(unread(l, "m"), 1);
          } },
        { "0 stays 0", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(DecrementUnreadCountReducer({ .id = QStringLiteral("z") }));
          },
          true,
          [&](const ContactListState &l) {
              EXPECT_EQ(unread(l, "z"), 0);
          } },
        { "an empty id changes nothing",
          contacts,
          std::nullopt,
          [](AppStore &s) { s.dispatch(IncrementUnreadCountReducer({ .id = QString() })); },
          false,
          {} },
        { "marking stores the count as an option", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(
                  SetUnreadCountReducer({ .id = QStringLiteral("z"), .count = -1, .mark = true }));
          },
          true,
          [&](const ContactListState &l) {
              EXPECT_EQ(unread(l, "z"), -1);
              EXPECT_EQ((*l.findById(QStringLiteral("z")))->getOptionsOrDefault("mark"), Json(-1));
          } },
        { "marking a contact without options gives it options",
          { ContactState::createTempContact("x") },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(
                  SetUnreadCountReducer({ .id = QStringLiteral("x"), .count = 0, .mark = true }));
          },
          true,
          [&](const ContactListState &l) {
              EXPECT_EQ((*l.findById(QStringLiteral("x")))->getOptionsOrDefault("mark"), Json(0));
          } },
        { "the selected chat at 0 while active stays",
          contacts,
          "z",
          [](AppStore &s) {
              s.dispatch(
                  IncrementSelectedContactUnreadCountReducer({ .amount = 1, .force = false }));
          },
          false,
          {} },
        { "the selected chat at 2 gains the amount, its list entry not", contacts, "t",
          [](AppStore &s) {
              s.dispatch(
                  IncrementSelectedContactUnreadCountReducer({ .amount = 3, .force = false }));
          },
          true,
          [&](const ContactListState &l) {
              EXPECT_EQ((*l.selectedContact)->unreadCount, 5);
              EXPECT_EQ(unread(l, "t"), 2);
          } },
        { "the selected chat at 0 gains while suspended", contacts, "z",
          [](AppStore &s) {
              s.dispatch(SetSuspendingStatusReducer({ .isSuspended = true }), false);
              s.dispatch(
                  IncrementSelectedContactUnreadCountReducer({ .amount = 1, .force = false }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ((*l.selectedContact)->unreadCount, 1);
          } },
        { "reset of the selected chat", contacts, "t",
          [](AppStore &s) { s.dispatch(ResetSelectedContactUnreadCountReducer()); }, true,
          [](const ContactListState &l) {
              EXPECT_EQ((*l.selectedContact)->unreadCount, 0);
          } },
        { "reset of a selected chat at 0 changes nothing",
          contacts,
          "z",
          [](AppStore &s) { s.dispatch(ResetSelectedContactUnreadCountReducer()); },
          false,
          {} },
    });
}

// The open chat counts its unread messages on its own copy (the list entry keeps the count
// of the chat list); the reducers of the list entry must not overwrite that copy.
TEST_F(ContactReducersTest, SelectedContactKeepsItsUnreadCount)
{
    ContactState two = person("t", "T", 10);
    two.unreadCount = 2;
    const QList<ContactState> contacts { person("a", "A", 30), two };
    LastMessageState incoming;
    incoming.id = QStringLiteral("m-new");
    incoming.content = QStringLiteral("hello");
    // The selected chat gains five before `then` runs on it.
    auto afterIncrement = [](std::function<void(AppStore &)> then) {
        return [then](AppStore &s) {
            s.dispatch(IncrementSelectedContactUnreadCountReducer({ .amount = 5, .force = true }),
                       false);
            then(s);
        };
    };
    auto selectedCount = [](const ContactListState &l) {
        EXPECT_EQ((*l.selectedContact)->unreadCount, 7);
    };
    const QString t = QStringLiteral("t");
    runCases({
        { "lifting the chat", contacts, "t",
          afterIncrement([t](AppStore &s) { s.dispatch(LiftUpContactReducer({ .id = t })); }), true,
          selectedCount },
        { "a new last message", contacts, "t", afterIncrement([t, incoming](AppStore &s) {
              s.dispatch(UpdateLastMsgReducer({ .chatId = t, .lastMsg = incoming }));
          }),
          true, selectedCount },
        { "the list entry's count going up", contacts, "t", afterIncrement([t](AppStore &s) {
              s.dispatch(IncrementUnreadCountReducer({ .id = t }));
          }),
          true, selectedCount },
        { "the list entry's count going down", contacts, "t", afterIncrement([t](AppStore &s) {
              s.dispatch(DecrementUnreadCountReducer({ .id = t }));
          }),
          true, selectedCount },
        { "the list entry's count set", contacts, "t", afterIncrement([t](AppStore &s) {
              s.dispatch(SetUnreadCountReducer({ .id = t, .count = 0, .mark = true }));
          }),
          true, selectedCount },
        { "renaming the chat", contacts, "t", afterIncrement([t](AppStore &s) {
              s.dispatch(RenameContactReducer({ .id = t, .alias = QStringLiteral("Tom") }));
          }),
          true,
          [selectedCount](const ContactListState &l) {
              selectedCount(l);
              EXPECT_EQ((*l.selectedContact)->alias, QStringLiteral("Tom"));
          } },
        { "clearing the history", contacts, "t", afterIncrement([t](AppStore &s) {
              s.dispatch(ClearContactHistoryReducer({ .chatIds = { t } }));
          }),
          true, selectedCount },
        { "an incoming message: count, lift, last message", contacts, "t",
          afterIncrement([t, incoming](AppStore &s) {
              s.dispatch(LiftUpContactReducer({ .id = t }), false);
              s.dispatch(UpdateLastMsgReducer({ .chatId = t, .lastMsg = incoming }));
          }),
          true,
          [selectedCount](const ContactListState &l) {
              selectedCount(l);
              EXPECT_EQ(idsOf(l.chats), QStringList({ "t", "a" }));
              EXPECT_EQ(l.chats.at(0)->lastMsg->content, QStringLiteral("hello"));
              EXPECT_EQ(l.chats.at(0)->unreadCount, 2);
          } },
    });
}

TEST_F(ContactReducersTest, ListChanges)
{
    const QList<ContactState> contacts { person("a", "Ann", 30), person("c", "Cid", 10) };
    ContactState selected = person("a", "Ann", 30);
    runCases({
        { "adding a contact sorts it in", contacts, std::nullopt,
          [](AppStore &s) { s.dispatch(AddContactReducer({ .contact = person("b", "Bea", 20) })); },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.allContacts()), QStringList({ "a", "b", "c" }));
              EXPECT_EQ(idsOf(l.contacts), QStringList({ "a", "b", "c" }));
              EXPECT_EQ(idsOf(l.chats), QStringList({ "a", "b", "c" }));
          } },
        { "adding a present contact replaces it", contacts, std::nullopt,
          [](AppStore &s) { s.dispatch(AddContactReducer({ .contact = person("c", "Cyd", 10) })); },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.allContacts()), QStringList({ "a", "c" }));
              EXPECT_EQ(l.contacts.at(1)->alias, QStringLiteral("Cyd"));
          } },
        { "renaming re-sorts the contacts list, also without selection", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(RenameContactReducer({ .id = QStringLiteral("a"), .alias = "Zed" }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.contacts), QStringList({ "c", "a" }));
              EXPECT_EQ(l.contacts.at(1)->alias, QStringLiteral("Zed"));
          } },
        { "renaming an unknown id changes nothing",
          contacts,
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(RenameContactReducer({ .id = QStringLiteral("q"), .alias = "Zed" }));
          },
          false,
          {} },
        { "deleting takes a contact out of every list but blocked", contacts, "a",
          [](AppStore &s) {
              s.dispatch(DeleteContactsReducer({ .ids = { QStringLiteral("a") } }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.allContacts()), QStringList { "c" });
              EXPECT_EQ(idsOf(l.chats), QStringList { "c" });
              EXPECT_EQ(l.findById(QStringLiteral("a")), std::nullopt);
              EXPECT_TRUE(l.selectedContact);
          } },
        { "clearing a person's history takes it out of the chats for good", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(ClearContactHistoryReducer({ .chatIds = { QStringLiteral("a") } }));
              s.dispatch(AddContactReducer({ .contact = person("b", "Bea", 20) }), false);
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.chats), QStringList({ "b", "c" }));
              EXPECT_EQ(*(*l.findById(QStringLiteral("a")))->lastMsg, LastMessageState());
              EXPECT_EQ(idsOf(l.contacts), QStringList({ "a", "b", "c" }));
          } },
        { "an update of the selected contact keeps what only the store knows", contacts, "a",
          [selected](AppStore &s) {
              s.dispatch(UpdateContactOnlineStatusReducer(
                             { .id = QStringLiteral("a"), .status = OnlineStatusType::ONLINE }),
                         false);
              s.dispatch(SetUnreadCountReducer({ .id = QStringLiteral("a"), .count = 4 }), false);
              ContactState update = selected;
              update.alias = QStringLiteral("Anna");
              update.unreadCount = 0;
              update.onlineStatus = OnlineStatusType::OFFLINE;
              update.lastMsg.reset();
              s.dispatch(UpdateContactReducer({ .contact = update }));
          },
          true,
          [](const ContactListState &l) {
              const ContactRef entry = *l.findById(QStringLiteral("a"));
              EXPECT_EQ(entry->alias, QStringLiteral("Anna"));
              EXPECT_EQ(entry->unreadCount, 4);
              EXPECT_EQ(entry->onlineStatus, OnlineStatusType::ONLINE);
              EXPECT_EQ(entry->lastMsg->id, QStringLiteral("m-a"));
              EXPECT_EQ((*l.selectedContact)->alias, QStringLiteral("Anna"));
              EXPECT_EQ((*l.selectedContact)->onlineStatus, OnlineStatusType::ONLINE);
          } },
        { "an update of an unknown contact changes nothing",
          contacts,
          std::nullopt,
          [](AppStore &s) { s.dispatch(UpdateContactReducer({ .contact = person("q", "Q") })); },
          false,
          {} },
        { "statuses of many contacts", contacts, "c",
          [](AppStore &s) {
              s.dispatch(UpdateContactListOnlineStatusReducer(
                  { .statuses
                    = { { QStringLiteral("c"), StatusDO { OnlineStatusType::ONLINE, 77 } } } }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ((*l.findById(QStringLiteral("c")))->onlineStatus, OnlineStatusType::ONLINE);
              EXPECT_EQ((*l.findById(QStringLiteral("c")))->lastVisitTime, 77);
              EXPECT_EQ((*l.selectedContact)->lastVisitTime, 77);
              EXPECT_EQ((*l.findById(QStringLiteral("a")))->onlineStatus, std::nullopt);
          } },
        { "typing starts and ends", contacts, "a",
          [](AppStore &s) {
              ExtendedStatus typing;
              typing.type = ExtendedStatusType::TYPING_PERSON;
              s.dispatch(UpdateContactOnlineStatusReducer({ .id = QStringLiteral("a"),
                                                            .status = std::nullopt,
                                                            .extendedStatus = typing }),
                         false);
              EXPECT_EQ((*s.state().contactList.selectedContact)->extendedStatus.type,
                        ExtendedStatusType::TYPING_PERSON);
              s.dispatch(UpdateContactOnlineStatusReducer({ .id = QStringLiteral("a"),
                                                            .status = OnlineStatusType::ONLINE,
                                                            .extendedStatus = ExtendedStatus(),
                                                            .lastVisit = 9 }));
          },
          true,
          [](const ContactListState &l) {
              for (const ContactRef &c : { *l.selectedContact, *l.findById(QStringLiteral("a")) }) {
                  EXPECT_TRUE(c->extendedStatus.isEmpty());
                  EXPECT_EQ(c->onlineStatus, OnlineStatusType::ONLINE);
                  EXPECT_EQ(c->lastVisitTime, 9);
              }
          } },
        { "a status for nobody changes nothing",
          contacts,
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateContactOnlineStatusReducer(
                  { .id = std::nullopt, .status = OnlineStatusType::ONLINE }));
          },
          false,
          {} },
        { "select and unselect", contacts, std::nullopt,
          [](AppStore &s) {
              s.dispatch(SelectContactReducer({ .contact = person("c", "Cid") }), false);
              EXPECT_EQ((*s.state().contactList.selectedContact)->serverId, QStringLiteral("c"));
              s.dispatch(UnselectContactReducer());
          },
          true,
          [](const ContactListState &l) {
              EXPECT_FALSE(l.selectedContact);
          } },
    });
}

TEST_F(ContactReducersTest, UpdateOfTheSelectedContactAndItsOnlineStatus)
{
    using Status = std::optional<OnlineStatusType>;
    struct StatusCase
    {
        const char *name;
        Status selected;
        Status update;
        Status expected;
    };
    const StatusCase cases[] = {
        { "the update carries none", OnlineStatusType::ONLINE, std::nullopt,
          OnlineStatusType::ONLINE },
        { "the selected one has none", std::nullopt, OnlineStatusType::ONLINE,
          OnlineStatusType::ONLINE },
        { "both have one: the selected one's stays", OnlineStatusType::ONLINE,
          OnlineStatusType::OFFLINE, OnlineStatusType::ONLINE },
        { "neither has one", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        ContactState stored = person("a", "Ann", 30);
        stored.onlineStatus = c.selected;
        AppState state = AppState::initialState();
        state.contactList = state.contactList.withAllContacts({ ContactRef(stored) });
        state.contactList.selectedContact = ContactRef(stored);
        ContactState update = stored;
        update.alias = QStringLiteral("Anna");
        update.onlineStatus = c.update;
        expectChange(
            std::move(state),
            [&update](AppStore &s) { s.dispatch(UpdateContactReducer({ .contact = update })); },
            true);
        const ContactListState &l = store.state().contactList;
        EXPECT_EQ((*l.selectedContact)->alias, QStringLiteral("Anna"));
        EXPECT_EQ((*l.selectedContact)->onlineStatus, c.expected);
        EXPECT_EQ((*l.findById(QStringLiteral("a")))->onlineStatus, c.expected);
    }
}

// A change names single fields: the entry and the selected contact take them, and keep every
// other field they hold (the selected one its own unread count).
TEST_F(ContactReducersTest, AChangeOfSingleFields)
{
    ContactState team = group("g", Json { { "members", { "a", "b" } }, { "admin", "a" } });
    team.options = Shared<Json>(Json { { "isMuted", true }, { "customAlias", true } });
    team.avatar = QByteArray("old picture");
    ContactState selected = team;
    selected.unreadCount = 3;
    const auto stateWith = [&](Json info) {
        ContactState entry = team;
        entry.info = Shared<Json>(std::move(info));
        ContactState open = selected;
        open.info = entry.info;
        AppState state = AppState::initialState();
        state.contactList = state.contactList.withAllContacts({ ContactRef(entry) });
        state.contactList.selectedContact = ContactRef(open);
        return state;
    };
    ContactChange change;
    change.setType(ContactType::GROUP_ARCHIVED)
        .removeFromInfoList("members", { QStringLiteral("a") })
        .addToInfoList("invites", { QStringLiteral("c"), QStringLiteral("c") })
        .setOption("mark", 0)
        .removeOption("customAlias")
        .setAlias(QStringLiteral("Team"))
        .setAvatar(std::nullopt);
    const struct
    {
        const char *name;
        QString id;
        Json info;
        bool changes;
    } cases[] = {
        { "the fields named change", QStringLiteral("g"), team.infoOrEmpty(), true },
        { "an unknown contact", QStringLiteral("x"), team.infoOrEmpty(), false },
        { "a list step on a key holding no list", QStringLiteral("g"), Json { { "members", "a" } },
          false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectChange(
            stateWith(c.info),
            [&](AppStore &s) {
                s.dispatch(ChangeContactReducer({ .id = c.id, .change = change }));
            },
            c.changes);
        if (!c.changes)
            continue;
        const ContactListState &l = store.state().contactList;
        for (const ContactRef &contact : { *l.findById(QStringLiteral("g")), *l.selectedContact }) {
            EXPECT_EQ(contact->type, ContactType::GROUP_ARCHIVED);
            EXPECT_EQ(infoIds(*contact, "members"), QStringList { "b" });
            EXPECT_EQ(infoIds(*contact, "invites"), QStringList { "c" });
            EXPECT_EQ(contact->getInfoOrDefault("admin"), "a");
            EXPECT_EQ(contact->optionsOrEmpty(), (Json { { "isMuted", true }, { "mark", 0 } }));
            EXPECT_EQ(contact->alias, QStringLiteral("Team"));
            EXPECT_FALSE(contact->avatar) << "none removes the picture";
        }
        EXPECT_EQ((*l.selectedContact)->unreadCount, 3);
        EXPECT_EQ((*l.findById(QStringLiteral("g")))->unreadCount, 0);
    }
}

TEST_F(ContactReducersTest, BlockedListAndGroups)
{
    AppState state = AppState::initialState();
    state.contactList.blocked = ContactList { ContactRef(person("x", "X")) };
    auto blockedWith = [](std::optional<QList<ContactState>> add, QList<ContactState> remove) {
        return [add, remove](AppStore &s) {
            AppState st = s.state();
            st.contactList.blocked = ContactList { ContactRef(person("x", "X")) };
            s.dispatch(test::ReplaceStateReducer({ .replacement = st }), false);
            s.dispatch(UpdateBlockedContactListReducer({ .add = add, .remove = remove }));
        };
    };
    const ContactState team = group("g",
                                    Json { { "members", { "a", "b" } },
                                           { "invites", { "c" } },
                                           { "moderators", { "a", "c" } } });
    runCases({
        { "an empty add list empties the list",
          {},
          std::nullopt,
          blockedWith(QList<ContactState>(), {}),
          true,
          [](const ContactListState &l) {
              EXPECT_TRUE(l.blocked.isEmpty());
          } },
        { "no add list keeps it",
          {},
          std::nullopt,
          blockedWith(std::nullopt, {}),
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.blocked), QStringList { "x" });
          } },
        { "added ones are appended once, removed ones dropped",
          {},
          std::nullopt,
          blockedWith(QList<ContactState> { person("x", "Other"), person("y", "Y") },
                      { person("x", "") }),
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(idsOf(l.blocked), QStringList { "y" });
          } },
        { "adding a member already there still sets the last message",
          { team },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateChatMembersReducer({ .chatId = QStringLiteral("g"),
                                                    .message = serviceRow("g"),
                                                    .add = QStringLiteral("a"),
                                                    .remove = std::nullopt }));
          },
          true,
          [](const ContactListState &l) {
              const ContactRef g = *l.findById(QStringLiteral("g"));
              EXPECT_EQ(infoIds(*g, "members"), QStringList({ "a", "b" }));
              EXPECT_EQ(infoIds(*g, "invites"), QStringList { "c" });
              EXPECT_EQ(g->lastMsg->id, QStringLiteral("svc"));
          } },
        { "a new member leaves the invites; removed ones lose moderation",
          { team },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateChatMembersReducer({ .chatId = QStringLiteral("g"),
                                                    .message = serviceRow("g"),
                                                    .add = QStringLiteral("c"),
                                                    .remove = QStringList { "a" } }));
          },
          true,
          [](const ContactListState &l) {
              const ContactRef g = *l.findById(QStringLiteral("g"));
              EXPECT_EQ(infoIds(*g, "members"), QStringList({ "b", "c" }));
              EXPECT_EQ(infoIds(*g, "invites"), QStringList());
              EXPECT_EQ(infoIds(*g, "moderators"), QStringList { "c" });
          } },
        { "moderators b, a added to a, c",
          { team },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateChatModeratorsReducer({ .chatId = QStringLiteral("g"),
                                                       .message = serviceRow("g"),
                                                       .add = QStringList({ "b", "a" }),
                                                       .remove = std::nullopt }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(infoIds(**l.findById(QStringLiteral("g")), "moderators"),
                        QStringList({ "a", "c", "b" }));
          } },
        { "invites keep their places",
          { team },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateChatInvitesReducer({ .chatId = QStringLiteral("g"),
                                                    .add = QStringList({ "d", "c" }),
                                                    .remove = QStringList { "x" } }));
          },
          true,
          [](const ContactListState &l) {
              EXPECT_EQ(infoIds(**l.findById(QStringLiteral("g")), "invites"),
                        QStringList({ "c", "d" }));
          } },
        { "a group that is not there changes nothing",
          { team },
          std::nullopt,
          [](AppStore &s) {
              s.dispatch(UpdateChatInvitesReducer({ .chatId = QStringLiteral("h"),
                                                    .add = QStringList { "d" },
                                                    .remove = std::nullopt }));
          },
          false,
          {} },
    });
    // The documents of the state before were not touched.
    EXPECT_EQ(infoIds(team, "invites"), QStringList { "c" });
}

} // namespace
} // namespace vx
