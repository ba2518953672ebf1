/*
 * Runs the actions that add, edit, delete and pin messages against a simulated gateway, then
 * compares three views of the outcome: the requests the gateway logged, the rows read back through
 * MessageDAO, and the conversations and contact list in the store. The fixture prepares two
 * personal chats and one group with a key apiece. Tests write rows first, load the chat where the
 * case needs it open, run the action, and only then look at the results. Faults are set on the
 * gateway before the action runs, so a refusal can be checked for leaving rows and state as they
 * were.
 */
#include "action_fixture.h"

#include "actions/messages/message_actions.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

class MessageChangesTest : public ActionTest
{
protected:
    void SetUp() override
    {
        // The base part has to run first, because the lines below already use the gateway and
        // addContact() that come from it.
        ActionTest::SetUp();
        gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
        gateway.model().addAccount(QStringLiteral("user-3"), kOtherPerson);
        person = addContact(kPerson, ContactType::PERSON, personKey);
        other = addContact(kOtherPerson, ContactType::PERSON, otherKey);
        // Taken by reference so that the member appended next lands in the gateway's own chat. The
        // id is assigned by the model, which is why it is copied into groupId for the tests to
        // use.
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kServerId, "Group");
        chat.members.append(kPerson);
        groupId = chat.id;
        group = addContact(groupId, ContactType::GROUP, groupKey);
    }

    // A stored message of a chat, created `at` ms after the epoch.
    MessageDO stored(const QString &id, const QString &chatId, const QString &sender, qint64 at,
                     MessageStatus status = MessageStatus::SENT)
    {
        // The content is derived from the id, so a test can tell that a row is untouched without
        // keeping a copy: id "p1" gives "text of p1".
        MessageDO row(chatId, QStringLiteral("text of ") + id, QDateTime::fromMSecsSinceEpoch(at),
                      id, QStringLiteral("{}"), status, MessageType::TEXT);
        row.sender = sender;
        // A row sent by kServerId is one of our own and is addressed to its chat; a row from
        // anyone else is addressed to kServerId, in a group too. So sender kServerId in chat
        // kPerson gets receiver kPerson, and sender kPerson gets receiver kServerId.
        row.receiver = sender == kServerId ? chatId : kServerId;
        await(MessageDAO().insert(row));
        return row;
    }
    // Stores the rows and opens their chat's conversation, its last message the newest row.
    QList<MessageState> storedChat(const QList<MessageDO> &rows)
    {
        // The rows must be non-empty, belong to one chat and run from oldest to newest: the chat
        // id is taken from the first and the last message from the last, with no sorting or
        // checking. They are already in the database, since stored() inserts them while the
        // argument list is being built.
        QList<MessageState> states;
        for (const MessageDO &row : rows)
            states.append(MessageState::fromModel(row));
        run(LoadContactMessagesAction({ .serverId = rows.first().chatId }));
        // Gives the contact list a last message to start from, so tests can see an edit change it
        // or a deletion replace it.
        store->dispatch(
            UpdateLastMsgReducer({ .chatId = rows.first().chatId,
                                   .lastMsg = LastMessageState::fromModel(rows.last()) }));
        return states;
    }
    QStringList storedIds()
    {
        QStringList ids;
        for (const MessageDO &row : storedMessages())
            ids.append(row.id);
        return ids;
    }
    // A chat without a loaded conversation and one with an empty conversation both give an empty
    // list. A test that must tell them apart asks conversations.find() directly.
    QStringList loadedIds(const QString &chatId)
    {
        QStringList ids;
        if (const ConversationState *c = store->state().conversations.find(chatId)) {
            for (const MessageRef &m : c->messages)
                ids.append(m->id);
        }
        return ids;
    }

    // Member initialisers run before SetUp(), so the keys exist when the contacts are added. Using
    // a separate key per chat lets the edit test prove which one encrypted a request.
    const QString personKey = VantreluxCryptoUtils::generateKey();
    const QString otherKey = VantreluxCryptoUtils::generateKey();
    const QString groupKey = VantreluxCryptoUtils::generateKey();
    QString groupId;
    ContactState person;
    ContactState other;
    ContactState group;
};

TEST_F(MessageChangesTest, AddingToAnUnloadedChatLoadsItFirstAndAddsOnce)
{
    // Only the database row is written here; the conversation is left unloaded, so "old" can
    // appear in the state only if the action loads the chat.
    stored(QStringLiteral("old"), kPerson, kPerson, 1000);
    MessageDO incoming(kPerson, QStringLiteral("new"), QDateTime::fromMSecsSinceEpoch(2000),
                       QStringLiteral("new"), QStringLiteral("{}"), MessageStatus::RECEIVED,
                       MessageType::TEXT);
    run(AddMessageAction({ .message = incoming }));
    EXPECT_EQ(loadedIds(kPerson), (QStringList { "old", "new" }));
    EXPECT_EQ(storedIds(), (QStringList { "old", "new" }));
    // Running the same message again must match it by id and add nothing to the list or the table.
    run(AddMessageAction({ .message = incoming }));
    EXPECT_EQ(loadedIds(kPerson), (QStringList { "old", "new" }));
    EXPECT_EQ(storedIds(), (QStringList { "old", "new" }));
}

// An edit goes to the message's own chat under that chat's key, also while another chat is
// open, and changes the row and the state only when the service took it.
TEST_F(MessageChangesTest, AnEditGoesToTheMessagesOwnChat)
{
    const struct
    {
        const char *name;
        bool group;
        QString path;
    } cases[] = { { "person", false, QStringLiteral("/api/server/message") },
                  { "group", true, QStringLiteral("/api/server/chat/message") } };
    // Keeps a third chat open throughout, so an action that used the selected contact's id or key
    // would fail the checks below.
    store->dispatch(SelectContactReducer({ .contact = other }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = c.group ? groupId : kPerson;
        const QString key = c.group ? groupKey : personKey;
        // Rows are not cleared between passes, so the id carries the case name: "e-person", then
        // "e-group".
        const QString id = QStringLiteral("e-") + QString::fromUtf8(c.name);
        QList<MessageState> chat = storedChat({ stored(id, chatId, kServerId, 1000) });
        MessageState edited = chat.first();
        edited.content = QStringLiteral("better words");
        // Loading the chat may have logged requests of its own; clearing here leaves only what the
        // edit sends.
        gateway.clearLog();
        run(EditMessageAction({ .message = edited }));
        const QList<GatewayRequest> sent = gateway.requests("POST", c.path);
        // Must stop the test on a mismatch, because sent[0] is read next.
        ASSERT_EQ(sent.size(), 1);
        const Json body = json::parse(sent[0].body);
        const QString content = QString::fromStdString(body["content"].get<std::string>());
        // Decrypting with this chat's own key has to give the new text back, which ties the
        // request to the right chat.
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(content, key),
                  QStringLiteral("better words"));
        EXPECT_FALSE(sent[0].body.contains("better words"));
        const std::optional<MessageDO> row = await(MessageDAO().findById(id));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isEdited);
        EXPECT_EQ(row->content, QStringLiteral("better words"));
        EXPECT_EQ(store->state().conversations.find(chatId)->messages.first()->content,
                  QStringLiteral("better words"));
        EXPECT_EQ(store->state().contactList.findById(chatId).value()->lastMsg->content,
                  QStringLiteral("better words"));
    }
}

TEST_F(MessageChangesTest, AFailedOrKeylessEditChangesNothing)
{
    const ContactState keyless = addContact(QStringLiteral("keyless"), ContactType::PERSON, {});
    // The account is known to the gateway, so the empty key is what sets this contact apart from
    // kPerson.
    gateway.model().addAccount(QStringLiteral("user-k"), QStringLiteral("keyless"));
    QList<MessageState> chat
        = storedChat({ stored(QStringLiteral("k1"), QStringLiteral("keyless"), kServerId, 1000) });
    MessageState edited = chat.first();
    edited.content = QStringLiteral("plain words");
    run(EditMessageAction({ .message = edited }));
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/message")), 0);

    QList<MessageState> personal
        = storedChat({ stored(QStringLiteral("p1"), kPerson, kServerId, 1000) });
    edited = personal.first();
    edited.content = QStringLiteral("refused");
    // This chat does have a key, so here it is the service's refusal that must keep the row and
    // the loaded message at "text of p1".
    gateway.fail("POST", QStringLiteral("/api/server/message"), Fault::logical(40300));
    run(EditMessageAction({ .message = edited }));
    EXPECT_EQ(await(MessageDAO().findById(QStringLiteral("p1")))->content,
              QStringLiteral("text of p1"));
    EXPECT_EQ(store->state().conversations.find(kPerson)->messages.first()->content,
              QStringLiteral("text of p1"));
}

TEST_F(MessageChangesTest, DeletionReachesTheServiceOnlyForOwnSentMessages)
{
    const QString path = QStringLiteral("/api/server/message");
    // The service is called only when the message is our own, already SENT, and onlyLocal is
    // false. The last row differs from the first in that flag alone, the second in status alone.
    const struct
    {
        const char *name;
        QString sender;
        MessageStatus status;
        bool onlyLocal;
        int serverCalls;
    } cases[] = {
        { "own sent", kServerId, MessageStatus::SENT, false, 1 },
        { "own pending", kServerId, MessageStatus::PENDING, false, 0 },
        { "the other party's", kPerson, MessageStatus::RECEIVED, false, 0 },
        { "own sent, only locally", kServerId, MessageStatus::SENT, true, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        QList<MessageState> chat
            = storedChat({ stored(QStringLiteral("keep"), kPerson, kPerson, 1000),
                           stored(QStringLiteral("gone"), kPerson, c.sender, 2000, c.status) });
        // The last entry is "gone", created at 2000, so "keep" from 1000 has to take over as the
        // chat's last message.
        run(DeleteMessagesAction({ .messages = { chat.last() }, .onlyLocal = c.onlyLocal }));
        EXPECT_EQ(gateway.count("DELETE", path), c.serverCalls);
        if (c.serverCalls) {
            const Json body = json::parse(gateway.requests("DELETE", path)[0].body);
            EXPECT_EQ(body["receiver"], kPerson.toStdString());
            EXPECT_EQ(body["messageIds"], Json::array({ "gone" }));
        }
        // Local removal is expected in all four cases, whether or not the service was called.
        EXPECT_EQ(storedIds(), QStringList { "keep" });
        EXPECT_EQ(loadedIds(kPerson), QStringList { "keep" });
        // The chat shows its newest remaining message.
        EXPECT_EQ(store->state().contactList.findById(kPerson).value()->lastMsg->id,
                  QStringLiteral("keep"));
        // The next pass inserts "keep" and "gone" again, so the table has to be empty by then.
        await(MessageDAO().deleteAll());
    }
}

// Each message of a selection decides for itself: a pending one never reached the service and
// goes locally, a sent one goes on the service first, in whatever order they were selected.
TEST_F(MessageChangesTest, DeletionForEveryoneDecidesPerMessage)
{
    // The `kept` list shows what a refusal changes: the pending message goes either way, while
    // "sent" stays if the service says no. Personal chats list ids under "messageIds", groups
    // under "parentIds". The refused case stands last, so no other row can run with its fault
    // still set.
    const struct
    {
        const char *name;
        QString chatId;
        QString path;
        const char *idsKey;
        QStringList order;
        bool refused;
        QStringList kept;
    } cases[] = {
        { "pending first",
          kPerson,
          QStringLiteral("/api/server/message"),
          "messageIds",
          { "pending", "sent" },
          false,
          { "keep" } },
        { "sent first",
          kPerson,
          QStringLiteral("/api/server/message"),
          "messageIds",
          { "sent", "pending" },
          false,
          { "keep" } },
        { "in a group, pending first",
          groupId,
          QStringLiteral("/api/server/chat/message"),
          "parentIds",
          { "pending", "sent" },
          false,
          { "keep" } },
        { "the service refuses",
          kOtherPerson,
          QStringLiteral("/api/server/message"),
          "messageIds",
          { "pending", "sent" },
          true,
          { "keep", "sent" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        if (c.refused)
            gateway.fail("DELETE", c.path, Fault::logical(40300));
        // "keep" comes from the other side: in a personal chat that sender is the chat id itself,
        // while a group needs one of its members, here kPerson.
        const QList<MessageState> chat
            = storedChat({ stored(QStringLiteral("keep"), c.chatId,
                                  c.chatId == groupId ? kPerson : c.chatId, 1000),
                           stored(QStringLiteral("sent"), c.chatId, kServerId, 2000),
                           stored(QStringLiteral("pending"), c.chatId, kServerId, 3000,
                                  MessageStatus::PENDING) });
        QList<MessageState> selection;
        // Builds the selection in the order the case names. The search result is dereferenced
        // unchecked, so `order` may hold only the ids stored above.
        for (const QString &id : c.order)
            selection.append(*std::find_if(chat.begin(), chat.end(),
                                           [&id](const MessageState &m) { return m.id == id; }));
        run(DeleteMessagesAction({ .messages = selection }));
        const QList<GatewayRequest> sent = gateway.requests("DELETE", c.path);
        // One request for two selected messages: the pending one must neither cause its own call
        // nor appear in the list of ids.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(json::parse(sent[0].body)[c.idsKey], Json::array({ "sent" }))
            << "never a pending id";
        EXPECT_EQ(storedIds(), c.kept);
        EXPECT_EQ(loadedIds(c.chatId), c.kept);
    }
}

TEST_F(MessageChangesTest, ARefusedServerDeletionKeepsTheMessages)
{
    QList<MessageState> chat
        = storedChat({ stored(QStringLiteral("m1"), kPerson, kServerId, 1000) });
    gateway.fail("DELETE", QStringLiteral("/api/server/message"), Fault::logical(40300));
    run(DeleteMessagesAction({ .messages = chat }));
    EXPECT_EQ(storedIds(), QStringList { "m1" });
    EXPECT_EQ(loadedIds(kPerson), QStringList { "m1" });
}

// Each chat's messages are deleted through that chat, whatever chat is open; deleting the last
// message leaves the empty last message.
TEST_F(MessageChangesTest, DeletingFromSeveralChatsHitsEachOwnChat)
{
    store->dispatch(SelectContactReducer({ .contact = other }));
    // storedChat() opens only the chat of its first row, so two chats take two calls.
    QList<MessageState> mine
        = storedChat({ stored(QStringLiteral("p"), kPerson, kServerId, 1000) });
    QList<MessageState> ours
        = storedChat({ stored(QStringLiteral("g"), groupId, kServerId, 1100) });
    run(DeleteMessagesAction({ .messages = { mine.first(), ours.first() } }));
    // Inside this test `person` names the list of requests and hides the fixture's contact of that
    // name.
    const QList<GatewayRequest> person
        = gateway.requests("DELETE", QStringLiteral("/api/server/message"));
    ASSERT_EQ(person.size(), 1);
    // The two endpoints name their chat differently: "receiver" for a person, "chatId" for a
    // group.
    EXPECT_EQ(json::parse(person[0].body)["receiver"], kPerson.toStdString());
    const QList<GatewayRequest> groups
        = gateway.requests("DELETE", QStringLiteral("/api/server/chat/message"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(json::parse(groups[0].body)["chatId"], groupId.toStdString());
    EXPECT_TRUE(storedIds().isEmpty());
    // Fetched after the deletion, so it reflects the updated contact list.
    const ContactRef chat = store->state().contactList.findById(kPerson).value();
    ASSERT_TRUE(chat->lastMsg);
    // With its only message gone, the chat still has a lastMsg object, but one without an id, and
    // its metadata must decode to an empty object.
    EXPECT_FALSE(chat->lastMsg->id);
    EXPECT_EQ(chat->lastMsg->decodedMetadata(), Json::object());
}

TEST_F(MessageChangesTest, PinsFlipLocallyAndLoadTheirChat)
{
    stored(QStringLiteral("a"), kPerson, kPerson, 1000);
    MessageDO b = stored(QStringLiteral("b"), kPerson, kServerId, 2000);
    // stored() has already inserted the row, so the pin needs a second write. The selection is
    // then mixed, which shows that the action flips each message by its own state: "a" becomes
    // pinned and "b" unpinned.
    b.isPinned = true;
    await(MessageDAO().update(b));
    const QList<MessageState> both = { MessageState::fromModel(*await(MessageDAO().findById("a"))),
                                       MessageState::fromModel(b) };
    // Guards the premise: stored() was used instead of storedChat(), so the conversation found
    // later must have been loaded by the action.
    ASSERT_EQ(store->state().conversations.find(kPerson), nullptr);
    gateway.clearLog();
    run(TogglePinMessagesAction({ .messages = both }));
    // Lets the event loop run a little longer, so that a request sent late would still be in the
    // log when it is counted.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(await(MessageDAO().findById(QStringLiteral("a")))->isPinned);
    EXPECT_FALSE(await(MessageDAO().findById(QStringLiteral("b")))->isPinned);
    const ConversationState *conversation = store->state().conversations.find(kPerson);
    ASSERT_NE(conversation, nullptr);
    ASSERT_EQ(conversation->pinnedMessages.size(), 1);
    EXPECT_EQ(conversation->pinnedMessages.first()->id, QStringLiteral("a"));
    EXPECT_EQ(gateway.requests().size(), 0) << "pins stay on this device";
}

} // namespace
} // namespace vx::test
