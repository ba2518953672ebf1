/*
 * Tests how incoming edits and deletions of messages change the stored rows, the loaded
 * conversation and the last message line of a chat. A test writes rows with storeRow, sends an
 * event through deliver and then compares the database, the store and the processor's log counts.
 * Rows have to be stored before the event that names them, and communicate has to run before
 * deliver, which waits for the queue to empty. The last test queues its events before communicate
 * instead, so that they come with the catch-up. Refused events are expected to leave the buffer
 * just as applied ones do.
 */
#include "processor_fixture.h"

#include "actions/messages/message_actions.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

const QString kOther = QStringLiteral("server-3");

// Who may change a row depends on two senders, which the helpers keep apart: the one written in
// the stored row and the one the event names. In a person's event that is the event's own sender;
// in a group's event the sender is the group's id and the member stands in the metadata.
class MessageChanges : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Adds a second person chat with a generated key, so that an event from the peer can name
        // a message that lies outside the peer's chat.
        addContact(kOther, ContactType::PERSON, VantreluxCryptoUtils::generateKey());
    }

    // A stored TEXT message of the chat, written by `sender`, `at` ms after the epoch.
    void storeRow(const QString &id, const QString &chatId, const QString &sender,
                  const QString &text, qint64 at = 1'000)
    {
        MessageDO row = MessageDO::createServiceMessage(chatId, text);
        row.id = id;
        row.sender = sender;
        // An own row goes to the chat, another's row to the own account: a row of kGroup written
        // by kPeer gets kServerId as its receiver, not the group.
        row.receiver = sender == kServerId ? chatId : kServerId;
        row.type = MessageType::TEXT;
        row.status = MessageStatus::READ;
        row.createDate = QDateTime::fromMSecsSinceEpoch(at);
        await(MessageDAO().insert(row));
    }
    void setLast(const QString &chatId, const QString &id)
    {
        // Reads the row back from the database and dereferences it unchecked, so storeRow must
        // have run for this id.
        LastMessageState last = LastMessageState::fromModel(*stored(id));
        store->dispatch(UpdateLastMsgReducer({ .chatId = chatId, .lastMsg = last }));
    }
    std::optional<QString> lastId(const QString &chatId) const
    {
        // The first star opens the optional, the second the reference behind it, so the chat has
        // to be in the contact list. A contact without a last message gives nullopt.
        const ContactState contact = **store->state().contactList.findById(chatId);
        return contact.lastMsg ? contact.lastMsg->id : std::nullopt;
    }
    std::optional<QString> lastContent(const QString &chatId) const
    {
        const ContactState contact = **store->state().contactList.findById(chatId);
        return contact.lastMsg ? contact.lastMsg->content : std::nullopt;
    }
    // Ids of the chat's loaded conversation.
    QStringList loaded(const QString &chatId) const
    {
        // A chat whose conversation is not loaded gives an empty list, the same as one loaded
        // without messages. The ids keep the conversation's order, on which the comparisons
        // depend.
        QStringList ids;
        if (const ConversationState *conversation = store->state().conversations.find(chatId))
            for (const auto &message : conversation->messages)
                ids << message->id;
        return ids;
    }
    void load(const QString &chatId)
    {
        LoadContactMessagesAction open { .serverId = chatId };
        run(std::move(open));
    }

    Json edit(const QString &id, const QString &text, const char *version,
              const QString &sender = kPeer, const QString &key = QString())
    {
        // An omitted key is a null string and selects pairKey. The version in the metadata decides
        // what ends up in the row: after an edit with 3.2.0 the tests expect the decrypted text,
        // after one with 3.1.0 the encrypted text as received.
        return Json { { "sender", sender.toStdString() },
                      { "type", "MESSAGE_EDIT" },
                      { "content",
                        VantreluxCryptoUtils::encryptMessage(text, key.isNull() ? pairKey : key)
                            .toStdString() },
                      { "metadata",
                        Json { { "id", id.toStdString() }, { "client-version", version } } } };
    }
    Json groupEdit(const QString &id, const QString &text, const QString &member)
    {
        // The content is encrypted with the group's key, and the metadata's sender is the member
        // who is compared with the author of the stored row.
        return Json { { "sender", kGroup.toStdString() },
                      { "type", "CHAT_MESSAGE_EDIT" },
                      { "content",
                        VantreluxCryptoUtils::encryptMessage(text, groupKey).toStdString() },
                      { "metadata",
                        Json { { "id", id.toStdString() },
                               { "client-version", "3.2.1" },
                               { "sender", member.toStdString() } } } };
    }
    Json deletion(const QStringList &ids, const QString &sender = kPeer)
    {
        return receipt("MESSAGE_DELETE", ids, sender);
    }
    Json groupDeletion(const QStringList &ids, const QString &member)
    {
        // The receipt by itself names no member; the metadata set here adds the one who deletes.
        // The case of a deletion without a sender therefore calls receipt directly.
        Json message = receipt("CHAT_MESSAGE_DELETE", ids, kGroup);
        message["metadata"] = Json { { "sender", member.toStdString() } };
        return message;
    }
    void deliver(Json message)
    {
        queue(std::move(message));
        // A failed assertion returns from this helper alone, so the calling test still goes on to
        // its own checks.
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
    }
};

TEST_F(MessageChanges, EditsApplyToTheAuthorsMessagesOfTheirOwnChat)
{
    struct Case
    {
        const char *name;
        QString chatId;
        // Sender of the stored row, not of the event. Matching senders are not enough: the peer's
        // edit of its own group message is refused when it comes as a person's edit, because the
        // chat differs.
        QString author;
        Json message;
        // None: the message stays as it was.
        std::optional<QString> content;
    };
    Json ownEdit = edit(QStringLiteral("m"), QStringLiteral("own fix"), "3.2.0", kServerId);
    // With the own account as sender, only the receiver tells which chat the edit belongs to.
    ownEdit["receiver"] = kPeer.toStdString();
    const Case cases[] = {
        { "the partner's own message", kPeer, kPeer,
          edit(QStringLiteral("m"), QStringLiteral("fixed"), "3.2.0"), QStringLiteral("fixed") },
        { "an older program's edit is kept as it came", kPeer, kPeer,
          edit(QStringLiteral("m"), QStringLiteral("fixed"), "3.1.0"),
          VantreluxCryptoUtils::encryptMessage(QStringLiteral("fixed"), pairKey) },
        { "the own user on another device", kPeer, kServerId, ownEdit, QStringLiteral("own fix") },
        { "a message the partner did not write", kPeer, kServerId,
          edit(QStringLiteral("m"), QStringLiteral("forged"), "3.2.0"), std::nullopt },
        { "a message of another chat", kOther, kOther,
          edit(QStringLiteral("m"), QStringLiteral("forged"), "3.2.0"), std::nullopt },
        { "a group member's own message", kGroup, kPeer,
          groupEdit(QStringLiteral("m"), QStringLiteral("group fix"), kPeer),
          QStringLiteral("group fix") },
        { "a group message of another member", kGroup, QStringLiteral("server-4"),
          groupEdit(QStringLiteral("m"), QStringLiteral("forged"), kPeer), std::nullopt },
        { "a person's edit of a group message", kGroup, kPeer,
          edit(QStringLiteral("m"), QStringLiteral("forged"), "3.2.0"), std::nullopt },
    };
    communicate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("m");
        // The cases share the id "m", so the row of the case before has to go first.
        await(MessageDAO().deleteAll());
        storeRow(id, c.chatId, c.author, QStringLiteral("original"));
        deliver(c.message);
        const MessageDO row = *stored(id);
        // An empty expectation covers both checks: the text must still be "original" and the row
        // must not be marked as edited.
        EXPECT_EQ(row.content, c.content.value_or(QStringLiteral("original")));
        EXPECT_EQ(row.isEdited, c.content.has_value());
        EXPECT_TRUE(bufferRows().empty());
    }
    // The log tells the reasons for the four refusals apart. The own row in the peer's chat and
    // the group row of server-4 fail on the author; the row in kOther and the group row named by a
    // person's edit fail on the chat.
    EXPECT_EQ(processorLogCount(QStringLiteral("not its author; dropped")), 2);
    EXPECT_EQ(processorLogCount(QStringLiteral("of another chat; dropped")), 2);
}

TEST_F(MessageChanges, AnEditFollowsTheLastMessageLineAndTheType)
{
    communicate();
    storeRow(QStringLiteral("old"), kPeer, kPeer, QStringLiteral("old"), 1'000);
    storeRow(QStringLiteral("new"), kPeer, kPeer, QStringLiteral("new"), 2'000);
    // The newer row is the last line, so the edit of "old" has to leave that line alone while the
    // edit of "new" has to reach it.
    setLast(kPeer, QStringLiteral("new"));
    load(kPeer);
    deliver(edit(QStringLiteral("old"), QStringLiteral("older, edited"), "3.2.0"));
    EXPECT_EQ(lastContent(kPeer), QStringLiteral("new"));
    deliver(edit(QStringLiteral("new"), QStringLiteral("😀"), "3.2.0"));
    EXPECT_EQ(lastContent(kPeer), QStringLiteral("😀"));
    // The type follows the new text: a lone emoji turns the row into EMOJI, and the edit to words
    // further down turns it back into TEXT.
    EXPECT_EQ(stored(QStringLiteral("new"))->type, MessageType::EMOJI);
    const ConversationState &conversation = store->state().conversations.at(kPeer);
    for (const auto &message : conversation.messages) {
        EXPECT_TRUE(message->isEdited) << message->id.toStdString();
    }
    deliver(edit(QStringLiteral("new"), QStringLiteral("words again"), "3.2.0"));
    EXPECT_EQ(stored(QStringLiteral("new"))->type, MessageType::TEXT);
}

TEST_F(MessageChanges, EditsOfUnknownChatsAndMessagesOnlyCommit)
{
    communicate();
    storeRow(QStringLiteral("kept"), kGroup, kPeer, QStringLiteral("original"));
    // The group has been left, with its history.
    ContactState left = **store->state().contactList.findById(kGroup);
    left.type = ContactType::GROUP_ARCHIVED;
    store->dispatch(UpdateContactReducer({ .contact = left }));
    deliver(groupEdit(QStringLiteral("kept"), QStringLiteral("late"), kPeer));
    deliver(edit(QStringLiteral("missing"), QStringLiteral("nothing"), "3.2.0"));
    // The third way to miss: the row exists, but its chat is not that of the sender, server-9, for
    // whom no contact was added here.
    deliver(edit(QStringLiteral("kept"), QStringLiteral("stranger"), "3.2.0",
                 QStringLiteral("server-9")));
    EXPECT_EQ(stored(QStringLiteral("kept"))->content, QStringLiteral("original"));
    EXPECT_FALSE(stored(QStringLiteral("missing")));
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(MessageChanges, DeletionsTakeOnlyMessagesOfTheirChat)
{
    communicate();
    storeRow(QStringLiteral("a"), kPeer, kPeer, QStringLiteral("a"), 1'000);
    storeRow(QStringLiteral("mine"), kPeer, kServerId, QStringLiteral("mine"), 1'500);
    storeRow(QStringLiteral("b"), kPeer, kPeer, QStringLiteral("b"), 2'000);
    storeRow(QStringLiteral("elsewhere"), kOther, kOther, QStringLiteral("x"), 3'000);
    setLast(kPeer, QStringLiteral("b"));
    setLast(kOther, QStringLiteral("elsewhere"));
    // One deletion with four outcomes: "b" goes, "mine" has another sender, "elsewhere" lies in
    // another chat, and "gone" has no row and is counted in neither log line.
    deliver(deletion({ QStringLiteral("b"), QStringLiteral("mine"), QStringLiteral("elsewhere"),
                       QStringLiteral("gone") }));
    EXPECT_FALSE(stored(QStringLiteral("b")));
    EXPECT_TRUE(stored(QStringLiteral("mine"))) << "the partner deletes only its own messages";
    EXPECT_TRUE(stored(QStringLiteral("elsewhere")));
    // With "b" (2000) gone, the newest row left is "mine" (1500) and not "a" (1000), so it moves
    // up as the last line.
    EXPECT_EQ(lastId(kPeer), QStringLiteral("mine"));
    EXPECT_EQ(lastId(kOther), QStringLiteral("elsewhere"));
    EXPECT_EQ(processorLogCount(QStringLiteral("names 1 messages of other chats; dropped")), 1);
    EXPECT_EQ(processorLogCount(QStringLiteral("names 1 messages of other senders; dropped")), 1);

    deliver(deletion({ QStringLiteral("a") }));
    Json own = deletion({ QStringLiteral("mine") }, kServerId);
    own["receiver"] = kPeer.toStdString();
    deliver(own);
    EXPECT_FALSE(stored(QStringLiteral("a")));
    EXPECT_FALSE(stored(QStringLiteral("mine")));
    // Nothing is left in the chat, so its last line has to be cleared and must not go on naming a
    // deleted message.
    EXPECT_EQ(lastId(kPeer), std::nullopt);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(MessageChanges, AMessageIsDeletedOnlyByItsSender)
{
    struct Case
    {
        const char *name;
        QString chatId;
        QString sender;
        Json deletion;
        bool deleted;
    };
    Json fromOwnDevice = deletion({ QStringLiteral("m") }, kServerId);
    fromOwnDevice["receiver"] = kPeer.toStdString();
    const QString formerMember = QStringLiteral("server-4");
    const Case cases[] = {
        { "the partner's message, by the partner", kPeer, kPeer, deletion({ QStringLiteral("m") }),
          true },
        { "the person's message, by the partner", kPeer, kServerId,
          deletion({ QStringLiteral("m") }), false },
        { "the person's message, from another own device", kPeer, kServerId, fromOwnDevice, true },
        { "the partner's message, from another own device", kPeer, kPeer, fromOwnDevice, false },
        { "a member's message, by that member", kGroup, kPeer,
          groupDeletion({ QStringLiteral("m") }, kPeer), true },
        { "the person's group message, by a member", kGroup, kServerId,
          groupDeletion({ QStringLiteral("m") }, kPeer), false },
        { "another member's group message", kGroup, formerMember,
          groupDeletion({ QStringLiteral("m") }, kPeer), false },
        { "the person's group message, from another own device", kGroup, kServerId,
          groupDeletion({ QStringLiteral("m") }, kServerId), true },
        { "a group deletion that names no sender", kGroup, kPeer,
          receipt("CHAT_MESSAGE_DELETE", { QStringLiteral("m") }, kGroup), false },
    };
    communicate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        storeRow(QStringLiteral("m"), c.chatId, c.sender, QStringLiteral("m"));
        deliver(c.deletion);
        EXPECT_EQ(!stored(QStringLiteral("m")), c.deleted);
        EXPECT_TRUE(bufferRows().empty());
    }
    EXPECT_EQ(processorLogCount(QStringLiteral("names no sender; dropped")), 1);
}

TEST_F(MessageChanges, AGroupDeletionNeedsAMember)
{
    communicate();
    storeRow(QStringLiteral("g"), kGroup, kPeer, QStringLiteral("g"));
    deliver(groupDeletion({ QStringLiteral("g") }, QStringLiteral("server-9")));
    EXPECT_TRUE(stored(QStringLiteral("g")));
    // The row was written by kPeer, so server-9 would fail the sender check too; the log text
    // shows that the membership check came first.
    EXPECT_EQ(processorLogCount(QStringLiteral("no member of the group; dropped")), 1);
    deliver(groupDeletion({ QStringLiteral("g") }, kPeer));
    EXPECT_FALSE(stored(QStringLiteral("g")));
}

TEST_F(MessageChanges, TheCatchUpDeletesPersonRowsQuietlyAndGroupsFully)
{
    storeRow(QStringLiteral("p1"), kPeer, kPeer, QStringLiteral("p1"), 1'000);
    storeRow(QStringLiteral("p2"), kPeer, kPeer, QStringLiteral("p2"), 2'000);
    storeRow(QStringLiteral("g1"), kGroup, kPeer, QStringLiteral("g1"), 1'000);
    storeRow(QStringLiteral("g2"), kGroup, kPeer, QStringLiteral("g2"), 2'000);
    storeRow(QStringLiteral("own"), kPeer, kServerId, QStringLiteral("own"), 500);
    // Both conversations are loaded before the events arrive, as the checks at the end compare
    // when a deleted message leaves a loaded conversation.
    load(kPeer);
    load(kGroup);
    // Queued before communicate, so this comes with the catch-up. It also names "own", which the
    // peer did not write and which has to stay here just as in a live deletion.
    queue(deletion({ QStringLiteral("p2"), QStringLiteral("own") }));
    queue(groupDeletion({ QStringLiteral("g2") }, kPeer));
    queue(edit(QStringLiteral("p1"), QStringLiteral("quiet"), "3.2.0"));
    communicate();
    idle();
    EXPECT_FALSE(stored(QStringLiteral("p2")));
    EXPECT_TRUE(stored(QStringLiteral("own")));
    EXPECT_FALSE(stored(QStringLiteral("g2")));
    EXPECT_EQ(stored(QStringLiteral("p1"))->content, QStringLiteral("quiet"));
    // The person chat's loaded messages wait for the synchronisation; the group's went at once.
    EXPECT_EQ(loaded(kPeer), (QStringList { "own", "p1", "p2" }));
    EXPECT_EQ(loaded(kGroup), (QStringList { "g1" }));
    EXPECT_TRUE(bufferRows().empty());
}

} // namespace
} // namespace vx::test
