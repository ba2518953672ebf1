#include "contact_action_fixture.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/reducers/settings_reducers.h"

namespace vx::test {
namespace {

using Confirmations = QList<std::pair<QString, QStringList>>;

class ReadConfirmationTest : public ContactListActionTest
{
protected:
    // The chat's unread count in the list, and its mark, as a restart would find them.
    void setUnread(const QString &chatId, int count)
    {
        store->dispatch(SetUnreadCountReducer({ .id = chatId, .count = count, .mark = true }));
    }
    void select(const ContactState &contact)
    {
        store->dispatch(SelectContactReducer({ .contact = contact }));
    }
};

// Incoming unread messages of the chat are confirmed to their chat and become READ in the
// database and the store; own messages, whatever their status, and read ones are never sent.
// Afterwards the count and the mark are 0, the badges follow and the chat's toasts close.
TEST_F(ReadConfirmationTest, ConfirmsTheIncomingUnreadMessagesOfTheChat)
{
    const struct
    {
        const char *name;
        bool group;
    } cases[] = { { "person", false }, { "group", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = c.group ? groupId : kPerson;
        const QString tag = QString::fromLatin1(c.name);
        stored(tag + "-in1", chat, kPerson, 100, MessageStatus::RECEIVED);
        stored(tag + "-read", chat, kPerson, 200, MessageStatus::READ);
        stored(tag + "-own-received", chat, kServerId, 300, MessageStatus::RECEIVED);
        stored(tag + "-own-sent", chat, kServerId, 400, MessageStatus::SENT);
        stored(tag + "-in2", chat, kPerson, 500, MessageStatus::RECEIVED);
        setUnread(chat, 2);
        gateway.clearLog();
        notifications->calls.clear();

        run(ConfirmReadMessageAction({ .contact = entry(chat) }));

        EXPECT_EQ(readConfirmations(),
                  (Confirmations { { chat, { tag + "-in1", tag + "-in2" } } }));
        for (const char *id : { "-in1", "-in2", "-read" }) {
            EXPECT_EQ(storedStatus(tag + id), MessageStatus::READ) << id;
            EXPECT_EQ(loadedStatus(chat, tag + id), MessageStatus::READ) << id;
        }
        EXPECT_EQ(storedStatus(tag + "-own-received"), MessageStatus::RECEIVED);
        EXPECT_EQ(storedStatus(tag + "-own-sent"), MessageStatus::SENT);
        EXPECT_EQ(entry(chat).unreadCount, 0);
        EXPECT_EQ(entry(chat).getOptionsOrDefault("mark"), Json(0));
        EXPECT_EQ(storedMark(chat), 0);
        EXPECT_FALSE(entry(chat).getOptionsOrDefault("key").is_null())
            << "the other options stay, in the store";
        EXPECT_EQ(notifications->calls, (QStringList { "read", "close:" + chat }));
    }
    // The person learns which of its messages were read.
    const QList<Json> receipts = queued(kPerson, "READ_CONFIRM");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0]["content"],
              gateway::jsonTexts(QStringList { "person-in1", "person-in2" }).dump());
}

// The stored row keeps its other options; the store's own "draft" never reaches the row.
TEST_F(ReadConfirmationTest, TheRowKeepsItsOptionsAndGetsNoDraft)
{
    const ContactState withDraft = entry(kPerson).withOption("draft", "unsent");
    store->dispatch(UpdateContactReducer({ .contact = withDraft }));
    setUnread(kPerson, -1);
    run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
    const std::optional<ContactDO> row = await(ContactDAO().findById(kPerson));
    ASSERT_TRUE(row);
    const Json options = row->getOptions();
    EXPECT_EQ(options.value("mark", Json()), Json(0));
    EXPECT_EQ(options.value("key", Json()), person.getOptionsOrDefault("key"));
    EXPECT_FALSE(options.contains("draft"));
}

// The shown pages may hold fewer unread messages than the chat counts: then every unread
// message of the database is confirmed. When they hold as many, the pages are enough.
TEST_F(ReadConfirmationTest, MoreUnreadThanThePagesShowAreReadFromTheDatabase)
{
    // Three unread ones beyond the first page, a full page of read ones, two unread on it.
    QStringList old, shown;
    for (int i = 0; i < 3; ++i) {
        old << QStringLiteral("old-%1").arg(i);
        stored(old.last(), kPerson, kPerson, 100 + i, MessageStatus::RECEIVED);
    }
    for (int i = 0; i < MessageState::kPageSize; ++i)
        stored(QStringLiteral("r-%1").arg(i), kPerson, kPerson, 1000 + i, MessageStatus::READ);
    for (int i = 0; i < 2; ++i) {
        shown << QStringLiteral("new-%1").arg(i);
        stored(shown.last(), kPerson, kPerson, 5000 + i, MessageStatus::RECEIVED);
    }
    run(LoadContactMessagesAction({ .serverId = kPerson }));

    const struct
    {
        const char *name;
        int given; // the count of the contact handed in
        int listed; // the count of the list's entry
        QStringList sent;
    } cases[] = {
        { "the contact counts five", 5, 5, old + shown },
        { "the handed-in copy is older than the list", 2, 5, old + shown },
        { "the count matches the pages", 2, 2, shown },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unread again, in the database and in the loaded chat.
        await(MessageDAO().confirmReceived(old + shown));
        store->dispatch(DeleteMessagesByChatIdsReducer({ .chatIds = { kPerson } }));
        QList<MessageState> states;
        for (const MessageDO &row : storedMessages())
            states.append(MessageState::fromModel(row));
        store->dispatch(AddMessagesReducer({ .messages = { { kPerson, states } } }));
        setUnread(kPerson, c.listed);
        ContactState given = entry(kPerson);
        given.unreadCount = c.given;
        gateway.clearLog();

        run(ConfirmReadMessageAction({ .contact = given }));

        const Confirmations sent = readConfirmations();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].first, kPerson);
        QStringList ids = sent[0].second;
        ids.sort();
        QStringList expected = c.sent;
        expected.sort();
        EXPECT_EQ(ids, expected);
        for (const QString &id : old + shown)
            EXPECT_EQ(storedStatus(id),
                      c.sent.contains(id) ? MessageStatus::READ : MessageStatus::RECEIVED)
                << id.toStdString();
    }
}

// A chat marked unread (−1) with nothing to confirm sends nothing and still reads as read.
TEST_F(ReadConfirmationTest, AChatMarkedUnreadReadsAsReadWithoutARequest)
{
    stored(QStringLiteral("seen"), kPerson, kPerson, 100, MessageStatus::READ);
    setUnread(kPerson, -1);
    setUnread(kOther, 3);
    EXPECT_EQ(storedMark(kPerson), std::nullopt) << "the reducer changes only the store";
    run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
    EXPECT_TRUE(readConfirmations().isEmpty());
    EXPECT_EQ(entry(kPerson).unreadCount, 0);
    EXPECT_EQ(entry(kPerson).getOptionsOrDefault("mark"), Json(0));
    EXPECT_EQ(storedMark(kPerson), 0);
    EXPECT_EQ(notifications->calls, (QStringList { "unread", "close:" + kPerson }))
        << "another chat is still unread";
}

// The channels entry counts toward the badge only with "showChannelMetaContact".
TEST_F(ReadConfirmationTest, TheBadgeCountsTheChannelsEntryOnlyWhenItIsShown)
{
    const ContactState channels
        = addContact(QStringLiteral("channelMetaContact"), ContactType::META, {});
    const struct
    {
        const char *name;
        std::optional<bool> setting;
        const char *badge;
    } cases[] = {
        { "no setting", std::nullopt, "read" },
        { "channels hidden", false, "read" },
        { "channels shown", true, "unread" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting)
            store->dispatch(UpdateUserSettingsItemReducer(
                { .key = QStringLiteral("showChannelMetaContact"), .value = *c.setting }));
        setUnread(channels.serverId, 4);
        notifications->calls.clear();
        run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
        EXPECT_EQ(notifications->calls,
                  (QStringList { QString::fromLatin1(c.badge), "close:" + kPerson }));
    }
}

// A failed confirmation changes nothing: the next one sends the same ids.
TEST_F(ReadConfirmationTest, AFailedConfirmationKeepsEverythingForTheNextOne)
{
    stored(QStringLiteral("u1"), kPerson, kPerson, 100, MessageStatus::RECEIVED);
    setUnread(kPerson, 1);
    const struct
    {
        const char *name;
        Fault fault;
    } faults[] = { { "refused", Fault::logical(40000) }, { "forbidden", Fault::logical(40300) } };
    for (const auto &f : faults) {
        SCOPED_TRACE(f.name);
        notifications->calls.clear();
        gateway.fail("PUT", QStringLiteral("/api/server/message/protocol/status"), f.fault);
        run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
        gateway.clearFaults();
        EXPECT_EQ(storedStatus(QStringLiteral("u1")), MessageStatus::RECEIVED);
        EXPECT_EQ(loadedStatus(kPerson, QStringLiteral("u1")), MessageStatus::RECEIVED);
        EXPECT_EQ(entry(kPerson).unreadCount, 1);
        EXPECT_EQ(entry(kPerson).getOptionsOrDefault("mark"), Json(1));
        EXPECT_TRUE(notifications->calls.isEmpty()) << "the toasts stay";
        EXPECT_TRUE(stateLog().contains("Error in ConfirmReadMessageAction"));
    }
    gateway.clearLog();
    run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
    EXPECT_EQ(readConfirmations(), (Confirmations { { kPerson, { "u1" } } }));
    EXPECT_EQ(storedStatus(QStringLiteral("u1")), MessageStatus::READ);
    EXPECT_EQ(entry(kPerson).unreadCount, 0);
}

// Without a contact it confirms the selected chat, and nothing while nothing is selected.
TEST_F(ReadConfirmationTest, WithoutAContactTheSelectedChatIsConfirmed)
{
    stored(QStringLiteral("p1"), kPerson, kPerson, 100, MessageStatus::RECEIVED);
    stored(QStringLiteral("o1"), kOther, kOther, 100, MessageStatus::RECEIVED);
    setUnread(kPerson, 1);
    setUnread(kOther, 1);
    run(ConfirmReadMessageAction());
    EXPECT_TRUE(readConfirmations().isEmpty());
    EXPECT_TRUE(notifications->calls.isEmpty());
    EXPECT_FALSE(store->state().conversations.contains(kPerson)) << "nothing is loaded";

    select(entry(kOther));
    run(ConfirmReadMessageAction());
    EXPECT_EQ(readConfirmations(), (Confirmations { { kOther, { "o1" } } }));
    EXPECT_EQ(entry(kPerson).unreadCount, 1);
    EXPECT_EQ(storedStatus(QStringLiteral("p1")), MessageStatus::RECEIVED);
}

// The chat is the one selected when the action starts: a selection made while the service is
// asked does not move the confirmation to the new chat.
TEST_F(ReadConfirmationTest, ASelectionWhileItRunsDoesNotMoveIt)
{
    stored(QStringLiteral("p1"), kPerson, kPerson, 100, MessageStatus::RECEIVED);
    stored(QStringLiteral("o1"), kOther, kOther, 100, MessageStatus::RECEIVED);
    setUnread(kPerson, 1);
    setUnread(kOther, 1);
    select(entry(kPerson));
    gateway.fail("PUT", QStringLiteral("/api/server/message/protocol/status"),
                 Fault::delayed(1000ms));
    Pending<void> confirming(store->dispatchFuture(ConfirmReadMessageAction()));
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    select(entry(kOther));
    advance(1000ms);
    ASSERT_TRUE(confirming.wait());
    EXPECT_EQ(readConfirmations(), (Confirmations { { kPerson, { "p1" } } }));
    EXPECT_EQ(entry(kPerson).unreadCount, 0);
    EXPECT_EQ(entry(kOther).unreadCount, 1);
    EXPECT_EQ(storedStatus(QStringLiteral("o1")), MessageStatus::RECEIVED);
}

// The selected chat is not confirmed while the window is inactive or the app is locked: its
// messages stay unread until the next focus confirms them. A chat named by the user (the
// toast's "Read", the chats list's entry) is confirmed all the same.
TEST_F(ReadConfirmationTest, TheSelectedChatWaitsWhileTheWindowIsInactiveOrLocked)
{
    const struct
    {
        const char *name;
        bool windowActive;
        bool locked;
        bool named;
        bool sent;
    } cases[] = {
        { "active", true, false, false, true },
        { "window inactive", false, false, false, false },
        { "locked", true, true, false, false },
        { "locked and inactive", false, true, false, false },
        { "inactive, the chat named", false, false, true, true },
        { "locked, the chat named", true, true, true, true },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("w%1").arg(++n);
        stored(id, kPerson, kPerson, 100 + n, MessageStatus::RECEIVED);
        setUnread(kPerson, 1);
        select(entry(kPerson));
        context->setWindowActive(c.windowActive);
        if (c.locked)
            root.pushNamed(QStringLiteral("/checkAccessCode"));
        gateway.clearLog();
        notifications->calls.clear();

        if (c.named)
            run(ConfirmReadMessageAction({ .contact = entry(kPerson) }));
        else
            run(ConfirmReadMessageAction());

        EXPECT_EQ(readConfirmations().size(), c.sent ? 1 : 0);
        EXPECT_EQ(storedStatus(id), c.sent ? MessageStatus::READ : MessageStatus::RECEIVED);
        EXPECT_EQ(entry(kPerson).unreadCount, c.sent ? 0 : 1);
        EXPECT_EQ(notifications->calls.isEmpty(), !c.sent);

        // The window gains the focus again, unlocked: the lifecycle's confirmation sends it.
        root.popUntil(QStringLiteral("/splitView"));
        context->setWindowActive(true);
        run(ConfirmReadMessageAction());
        EXPECT_EQ(storedStatus(id), MessageStatus::READ);
        EXPECT_EQ(entry(kPerson).unreadCount, 0);
    }
}

// Opening a chat while the window is inactive selects it but leaves its messages unread.
TEST_F(ReadConfirmationTest, OpeningAChatInAnInactiveWindowLeavesItUnread)
{
    stored(QStringLiteral("h1"), kPerson, kPerson, 100, MessageStatus::RECEIVED);
    setUnread(kPerson, 1);
    context->setWindowActive(false);
    run(SelectContactAction({ .contact = entry(kPerson) }));
    pumpFor(50ms);
    ASSERT_TRUE(store->state().contactList.selectedContact);
    EXPECT_TRUE(readConfirmations().isEmpty());
    EXPECT_EQ(storedStatus(QStringLiteral("h1")), MessageStatus::RECEIVED);
    EXPECT_EQ(entry(kPerson).unreadCount, 1);
}

} // namespace
} // namespace vx::test
