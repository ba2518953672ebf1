/*
 * Checks how contacts are built from stored rows, copied and changed, and how the contact list
 * derives its lookups, totals and sorted views from them. Contacts come from the fixture's
 * person() or from typed(), which puts another type on one; list() then feeds them to
 * withAllContacts(), and the list tests query the slice it returns. No store takes part: the tests
 * call the state values directly.
 */
#include "model/dto/contact_do.h"
#include "redux/state/contact_list_state.h"
#include "redux_fixture.h"

namespace vx {
namespace {

using test::idsOf;
using test::person;

// Starts from person() without a chat, so the last message exists but has no id; a test that needs
// a chat sets one. An empty alias falls back to the id.
ContactState typed(const QString &id, ContactType type, const QString &alias = {})
{
    ContactState contact = person(id, alias.isEmpty() ? id : alias, 0, false, false);
    contact.type = type;
    return contact;
}

TEST(ContactStateTest, FromModel)
{
    struct Case
    {
        const char *name;
        std::optional<QString> type;
        std::optional<QString> alias;
        std::optional<QString> options;
        std::optional<ContactType> expectedType;
        std::optional<OnlineStatusType> expectedStatus;
        QString expectedAlias;
        int expectedUnread;
    };
    // The person row is the one that gets an online status, and its mark of 3 becomes the unread
    // count. The last row has a type that is not recognised and options that are not JSON: it must
    // load without a type and with 0 unread instead of failing.
    const Case cases[] = {
        { "person", "PERSON", "Ann", R"({"mark":3})", ContactType::PERSON,
          OnlineStatusType::OFFLINE, "Ann", 3 },
        { "group", "GROUP", "Team", std::nullopt, ContactType::GROUP, std::nullopt, "Team", 0 },
        { "unknown type", "ROBOT", std::nullopt, "not json", std::nullopt, std::nullopt, "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContactDO row;
        row.serverId = QStringLiteral("id");
        row.type = c.type;
        row.alias = c.alias;
        row.options = c.options;
        // The row holds the colour as decimal text. 4278190335 is above the signed 32-bit maximum
        // of 2147483647, so it has to come through as an unsigned value.
        row.color = QStringLiteral("4278190335");
        const ContactState state = ContactState::fromModel(row);
        EXPECT_EQ(state.type, c.expectedType);
        EXPECT_EQ(state.onlineStatus, c.expectedStatus);
        EXPECT_EQ(state.alias, c.expectedAlias);
        EXPECT_EQ(state.unreadCount, c.expectedUnread);
        EXPECT_EQ(state.color, 4278190335u);
        // Leaves the test when there is no last message, since the next line dereferences it.
        ASSERT_TRUE(state.lastMsg);
        EXPECT_EQ(*state.lastMsg, LastMessageState());
    }
}

TEST(ContactStateTest, PlaceholdersAndCopies)
{
    const ContactState a = ContactState::createTempContact(QStringLiteral("x1"));
    EXPECT_EQ(a.alias, QStringLiteral("x1"));
    EXPECT_EQ(a.type, ContactType::TEMPORARY);
    // Two separate calls with one id must agree on the colour, so it cannot be picked at random
    // per call.
    EXPECT_EQ(a.color, ContactState::createTempContact(QStringLiteral("x1")).color);

    // Copies share their documents.
    const ContactState contact = person("a", "Ann");
    const ContactState copy = contact;
    EXPECT_TRUE(copy.options->isSameObject(*contact.options));
    EXPECT_TRUE(copy.info->isSameObject(*contact.info));
    // A changed option is a new document; the original keeps its own.
    const ContactState muted = contact.withOption("isMuted", true);
    EXPECT_EQ(muted.getOptionsOrDefault("isMuted"), Json(true));
    EXPECT_TRUE(contact.getOptionsOrDefault("isMuted").is_null());
    EXPECT_EQ(contact.getOptionsOrDefault("isMuted", false), Json(false));
}

class ContactListStateTest : public ::testing::Test
{
protected:
    ContactListState list(std::initializer_list<ContactState> contacts)
    {
        ContactList all;
        for (const ContactState &contact : contacts)
            all.append(ContactRef(contact));
        return ContactListState::initialState().withAllContacts(all);
    }
};

TEST_F(ContactListStateTest, FindById)
{
    ContactState withPersonal = person("s1", "Ann");
    withPersonal.personalId = QStringLiteral("p1");
    const auto slice = list({ person("s0", "Bob"), withPersonal });
    // A contact is found by its personal id as well as by its server id. The result is an optional
    // around a reference, hence the two dereferences.
    EXPECT_EQ((*slice.findById(QStringLiteral("p1")))->serverId, QStringLiteral("s1"));
    EXPECT_EQ((*slice.findById(QStringLiteral("s0")))->serverId, QStringLiteral("s0"));
    EXPECT_EQ(slice.findById(std::nullopt), std::nullopt);
    EXPECT_EQ(slice.findById(QStringLiteral("nobody")), std::nullopt);
    // Asked for as s1, s0 but returned in the order in which the contacts were given to list().
    EXPECT_EQ(idsOf(slice.findByIds({ QStringLiteral("s1"), QStringLiteral("s0") })),
              QStringList({ "s0", "s1" }));
}

TEST_F(ContactListStateTest, TotalUnreadCountsAMarkedChatAsOne)
{
    ContactState a = person("a", "A");
    a.unreadCount = 3;
    ContactState b = person("b", "B");
    // A count of -1 adds 1 to the total, not -1: 3 + 1 = 4. The META entry's 5 comes on top when
    // the argument is true, which gives 9.
    b.unreadCount = -1;
    ContactState meta = typed(ContactListState::kChannelMetaContact, ContactType::META);
    meta.unreadCount = 5;
    const auto slice = list({ a, b, meta });
    EXPECT_EQ(slice.getTotalUnread(false), 4);
    EXPECT_EQ(slice.getTotalUnread(true), 9);
}

TEST_F(ContactListStateTest, InsertContactByLowerCasedAlias)
{
    struct Case
    {
        const char *name;
        QString alias;
        QStringList expected;
    };
    // Case must not matter here: by character code "Zoe" would sort before "anna", since capitals
    // come first.
    const Case cases[] = {
        { "between", "bob", { "anna", "bob", "Zoe" } },
        { "first", "Adam", { "Adam", "anna", "Zoe" } },
        { "last", "zz", { "anna", "Zoe", "zz" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto slice = list({ person("1", "anna"), person("2", "Zoe") });
        slice.insertContact(ContactRef(person("3", c.alias)));
        QStringList aliases;
        for (const ContactRef &contact : slice.allContacts())
            aliases.append(contact->alias);
        EXPECT_EQ(aliases, c.expected);
    }
    auto empty = ContactListState::initialState();
    empty.insertContact(ContactRef(person("1", "x")));
    EXPECT_EQ(idsOf(empty.allContacts()), QStringList { "1" });
}

TEST_F(ContactListStateTest, MembershipAndOrderOfTheDerivedLists)
{
    ContactState group = typed("group", ContactType::GROUP, "g");
    // A group belongs among the chats even without a last message.
    group.lastMsg.reset();
    ContactState staticEntry = typed("static", ContactType::STATIC);
    ContactState blockedNoChat = typed("blocked0", ContactType::BLOCKED);
    ContactState blockedChat = typed("blocked1", ContactType::BLOCKED);
    // An id on the last message is what brings a blocked contact into the chats; blocked0 has none
    // and ends up in neither list.
    blockedChat.lastMsg->id = QStringLiteral("m");
    ContactState invite = typed("invite", ContactType::INVITE_SENT, "Ivy");
    ContactState pinnedOld = person("pinned", "p", 1, true);
    ContactState recent = person("recent", "r", 100);
    ContactState noTime = person("notime", "n");
    // An absent time sorts after a time of 0, so this contact ends the chats.
    noTime.lastActivityTime.reset();
    const auto slice = list(
        { group, staticEntry, blockedNoChat, blockedChat, invite, pinnedOld, recent, noTime });
    // Ordered by alias: Ivy, n, p, r. The group, the static entry and both blocked contacts stay
    // out.
    EXPECT_EQ(idsOf(slice.contacts), QStringList({ "invite", "notime", "pinned", "recent" }));
    // The pinned chat leads although its time of 1 is below recent's 100. The others follow by
    // falling time, and group and blocked1, both at 0, keep their given order. The invite, whose
    // last message has no id, is left out.
    EXPECT_EQ(idsOf(slice.chats),
              QStringList({ "pinned", "recent", "group", "blocked1", "notime" }));
}

} // namespace
} // namespace vx
