/*
 * Exercises the message queries and updates on a real database, with the clock held at kNow so
 * that age and expiry limits are exact. Tests describe rows in the compact Row form, store them
 * through insert() and compare the results as id lists, which checks the order along with the
 * content. Several tests use more than 500 ids to go past one slice of a long list. The last test
 * turns to the buffer of server messages, which has its own DAO on the same provider.
 */
#include "db_fixture.h"
#include "test_util.h"

#include "db/dao/message_dao.h"
#include "db/dao/server_message_dao.h"
#include "fake_clock.h"

namespace vx::test {
namespace {

class MessageDaoTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        _clock.setNow(QDateTime::fromMSecsSinceEpoch(kNow));
        Clock::setInstance(&_clock);
        open();
        // The DAO is built here and not as a plain member, which would be constructed before
        // open() has registered a provider.
        _dao.emplace();
    }
    void TearDown() override
    {
        DbTest::TearDown();
        // The global clock was given a pointer to a member of this fixture, so it must be cleared
        // before the fixture is destroyed.
        Clock::setInstance(nullptr);
    }

    // The fields from metadata on have defaults, so a test spells out only what matters to it.
    // Initialisation is positional: a new field in the middle would shift the values in every row
    // below.
    struct Row
    {
        const char *id;
        const char *chatId;
        const char *sender;
        const char *receiver;
        MessageStatus status;
        MessageType type;
        qint64 createDate;
        const char *metadata = "{}";
        const char *content = "hello";
        std::optional<qint64> expirationDate = std::nullopt;
    };
    void insert(std::initializer_list<Row> rows)
    {
        std::vector<MessageDO> messages;
        for (const Row &row : rows) {
            MessageDO message(QString::fromUtf8(row.chatId), QString::fromUtf8(row.content),
                              QDateTime::fromMSecsSinceEpoch(row.createDate),
                              QString::fromUtf8(row.id), QString::fromUtf8(row.metadata),
                              row.status, row.type);
            message.sender = QString::fromUtf8(row.sender);
            message.receiver = QString::fromUtf8(row.receiver);
            // Without a value the field stays unset, which means that the message does not expire.
            if (row.expirationDate) {
                message.expirationDate = QDateTime::fromMSecsSinceEpoch(*row.expirationDate);
            }
            messages.push_back(message);
        }
        await(_dao->insertList(messages));
    }
    static QStringList ids(const std::vector<MessageDO> &messages)
    {
        QStringList result;
        for (const MessageDO &message : messages) {
            result << message.id;
        }
        return result;
    }

    FakeClock _clock;
    std::optional<MessageDAO> _dao;
};

using S = MessageStatus;
using T = MessageType;

TEST_F(MessageDaoTest, FindsByIdAndByIdListsAcrossSlices)
{
    insert({ { "a", "c", "me", "c", S::SENT, T::TEXT, 3 },
             { "b", "c", "me", "c", S::SENT, T::TEXT, 1 },
             { "z", "c", "me", "c", S::SENT, T::TEXT, 2 } });
    auto found = await(_dao->findById(QStringLiteral("a")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->content, QStringLiteral("hello"));
    EXPECT_FALSE(await(_dao->findById(QStringLiteral("none"))));

    QStringList wanted { QStringLiteral("a"), QStringLiteral("b") };
    // Two real ids and 498 without a row fill the first slice of 500 exactly.
    for (int i = 0; i < 498; ++i) {
        wanted << QStringLiteral("missing%1").arg(i);
    }
    wanted << QStringLiteral("z"); // id 501 lies in the second slice
    // Order holds within a slice, not across the whole list: b (date 1) and a (date 3) come from
    // the first slice, then z (date 2) from the second, although its date lies between them. Ids
    // without a row are left out silently.
    EXPECT_EQ(ids(await(_dao->getByIds(wanted))),
              (QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("z") }));
}

TEST_F(MessageDaoTest, CountsUnreadMessages)
{
    insert({
        { "r1", "alice", "alice", "me", S::RECEIVED, T::TEXT, 1 },
        { "r2", "alice", "alice", "me", S::RECEIVED, T::TEXT, 2 },
        { "own", "alice", "me", "alice", S::RECEIVED, T::TEXT, 3 },
        // Synchronised from another device of the account: its receiver is the chat.
        { "sync", "alice", "bob", "alice", S::RECEIVED, T::TEXT, 4 },
        { "read", "alice", "alice", "me", S::READ, T::TEXT, 5 },
        { "g1", "group", "bob", "group", S::RECEIVED, T::TEXT, 6 },
    });
    // "own" is left out because "me" sent it, and "read" because of its status. "sync" counts even
    // though its receiver is not "me".
    EXPECT_EQ(await(_dao->getUnread(QStringLiteral("alice"), QStringLiteral("me"))),
              (QStringList { QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("sync") }));
    // This count follows a narrower rule than the list above: 2 where the list has three ids, and
    // 0 for the group although g1 is still unread there.
    EXPECT_EQ(await(_dao->getUnreadCount(QStringLiteral("alice"))), 2);
    EXPECT_EQ(await(_dao->getUnreadCount(QStringLiteral("group"))), 0);
    const QHash<QString, qint64> expected { { QStringLiteral("alice"), 3 },
                                            { QStringLiteral("group"), 1 } };
    // The counts for all chats agree with the list again: three for alice, one for the group.
    EXPECT_EQ(await(_dao->getUnreadCounts(QStringLiteral("me"))), expected);
}

TEST_F(MessageDaoTest, LastMessagesTakeTheNewestRowOfEachChat)
{
    // a3 is inserted last but a2 has the latest date, so the choice must follow createDate and not
    // the order of insertion.
    insert({ { "a1", "a", "x", "me", S::READ, T::TEXT, 10, "{}", "old" },
             { "a2", "a", "y", "me", S::SENT, T::IMAGE, 30, "{\"k\":1}", "new" },
             { "a3", "a", "x", "me", S::READ, T::TEXT, 20, "{}", "middle" },
             { "b1", "b", "x", "me", S::READ, T::TEXT, 5 } });
    const auto last = await(_dao->getLastMessagesByContacts(
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("empty") }));
    // A chat without messages gets no entry, so three requested ids give two results.
    ASSERT_EQ(last.size(), 2);
    // Comparing the whole map fixes the set of columns too. Status and type arrive as their stored
    // names, not as enum values.
    EXPECT_EQ(last.value(QStringLiteral("a")),
              (ColumnMap { { "id", "a2" },
                           { "sender", "y" },
                           { "content", "new" },
                           { "createDate", 30 },
                           { "status", "SENT" },
                           { "metadata", "{\"k\":1}" },
                           { "type", "IMAGE" } }));
    EXPECT_EQ(last.value(QStringLiteral("b")).value(u"id"), ColumnValue("b1"));
}

TEST_F(MessageDaoTest, NewMessagesAreGroupedByChat)
{
    insert({ { "a1", "a", "x", "me", S::READ, T::TEXT, 10 },
             { "a2", "a", "x", "me", S::READ, T::TEXT, 30 },
             { "b1", "b", "x", "me", S::READ, T::TEXT, 20 },
             { "b0", "b", "x", "me", S::READ, T::TEXT, 5 } });
    // The limit is inclusive: a1 at exactly 10 belongs to the result, b0 at 5 does not. Within a
    // chat the messages run from oldest to newest.
    const auto grouped = await(_dao->getNewMessagesByContacts(10));
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(ids(grouped.value(QStringLiteral("a"))),
              (QStringList { QStringLiteral("a1"), QStringLiteral("a2") }));
    EXPECT_EQ(ids(grouped.value(QStringLiteral("b"))), QStringList { QStringLiteral("b1") });
}

TEST_F(MessageDaoTest, MessagesOfTypesMatchBothMetadataLayouts)
{
    // The metadata is stored as text, once with line breaks and a space after the colon and once
    // compact; a match has to accept both. Four rows must never appear: fwdVideo has another media
    // type, "expired" has lost its content, "otherChat" is in a different chat and "text" is of
    // another type.
    insert({
        { "img", "c", "x", "me", S::READ, T::IMAGE, 1 },
        { "fwdIndented", "c", "x", "me", S::READ, T::FORWARD, 2,
          "{\n \"mediaType\": \"IMAGE\"\n}" },
        { "fwdCompact", "c", "x", "me", S::READ, T::FORWARD, 3, "{\"mediaType\":\"IMAGE\"}" },
        { "fwdVideo", "c", "x", "me", S::READ, T::FORWARD, 4, "{\"mediaType\":\"VIDEO\"}" },
        { "quote", "c", "x", "me", S::READ, T::QUOTE, 5, "{\"replyType\": \"IMAGE\"}" },
        { "quotedMediaIndented", "c", "x", "me", S::READ, T::QUOTE, 6,
          "{\n \"quotedMessageType\": \"MEDIA\"\n}" },
        { "quotedMediaCompact", "c", "x", "me", S::READ, T::QUOTE, 7,
          "{\"quotedMessageType\":\"MEDIA\"}" },
        { "expired", "c", "x", "me", S::READ, T::IMAGE, 8, "{\"isContentExpired\":true}" },
        { "otherChat", "d", "x", "me", S::READ, T::IMAGE, 9 },
        { "text", "c", "x", "me", S::READ, T::TEXT, 10 },
    });
    // Results run from newest to oldest. A quote whose replyType is IMAGE is included either way,
    // while the two rows that quote MEDIA (dates 6 and 7) join at the front only when the flag is
    // set.
    struct Case
    {
        bool includeQuotedMedia;
        QStringList expected;
    } cases[] = {
        { false, { "quote", "fwdCompact", "fwdIndented", "img" } },
        { true,
          { "quotedMediaCompact", "quotedMediaIndented", "quote", "fwdCompact", "fwdIndented",
            "img" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.includeQuotedMedia);
        EXPECT_EQ(ids(await(_dao->getMessagesOfTypes(c.includeQuotedMedia, QStringLiteral("c"),
                                                     MessageType::IMAGE))),
                  c.expected);
    }
}

TEST_F(MessageDaoTest, LinksPendingAndExpiringMessages)
{
    insert({
        { "http", "c", "x", "me", S::READ, T::TEXT, 1, "{}", "see https://example.org" },
        { "mail", "c", "x", "me", S::PENDING, T::TEXT, 2, "{}", "write to a@b.c" },
        { "sticker", "c", "x", "me", S::READ, T::STICKER, 3, "{}", "www.sticker" },
        { "plain", "c", "x", "me", S::PENDING, T::TEXT, 4, "{}", "no link", kNow },
        { "past", "c", "x", "me", S::READ, T::TEXT, 5, "{}", "bye", kNow - 1 },
    });
    EXPECT_EQ(ids(await(_dao->getMessagesWithLinks(QStringLiteral("c")))),
              (QStringList { QStringLiteral("mail"), QStringLiteral("http") }));
    EXPECT_EQ(ids(await(_dao->getPendingMessages())),
              (QStringList { QStringLiteral("mail"), QStringLiteral("plain") }));
    // Only the two rows given an expiration date are listed; the others have none.
    EXPECT_EQ(ids(await(_dao->getMessagesWithExpirationDate())),
              (QStringList { QStringLiteral("past"), QStringLiteral("plain") }));
    // A message expiring exactly now, and one without expiry, stay.
    EXPECT_EQ(await(_dao->removeExpiredMessages()), 1);
    EXPECT_FALSE(await(_dao->findById(QStringLiteral("past"))));
    EXPECT_TRUE(await(_dao->findById(QStringLiteral("plain"))));
}

TEST_F(MessageDaoTest, QueriesThatPassFailuresOnThrowOnAClosedDatabase)
{
    await(_provider->closeDb());
    EXPECT_THROW(await(_dao->getPendingMessages()), DatabaseException);
    EXPECT_THROW(await(_dao->removeExpiredMessages()), DatabaseException);
    EXPECT_THROW(await(_dao->getMessagesOfTypes(true, QStringLiteral("c"), MessageType::FILE)),
                 DatabaseException);
    // This query handles the failure itself: it logs the table and method and returns an empty
    // map. A caller therefore cannot tell a failure from having nothing unread, except by the log.
    EXPECT_TRUE(await(_dao->getUnreadCounts(QStringLiteral("me"))).isEmpty());
    EXPECT_TRUE(dbLog().contains(QStringLiteral("table=messages, method=getUnreadCounts")));
}

TEST_F(MessageDaoTest, StatusUpdatesDeletionByChatAndRenaming)
{
    std::vector<MessageDO> many;
    QStringList manyIds;
    // 600 rows, each in its own chat, give id lists longer than the 500 of one slice, so the
    // updates and the deletion below have to reach past it.
    for (int i = 0; i < 600; ++i) {
        MessageDO message(QStringLiteral("chat%1").arg(i), QStringLiteral("t"),
                          QDateTime::fromMSecsSinceEpoch(i), QStringLiteral("m%1").arg(i),
                          QStringLiteral("{}"), MessageStatus::SENT, MessageType::TEXT);
        many.push_back(message);
        manyIds << message.id;
    }
    await(_dao->insertList(many));
    await(_dao->confirmReceived(manyIds));
    await(_dao->confirmRead(manyIds.mid(0, 550)));
    // All 600 become RECEIVED, then the first 550 become READ, which leaves 50. If the ids after
    // the 500th were missed, these counts would differ.
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT status, COUNT(*) AS n FROM messages GROUP BY "
                                       "status ORDER BY status")),
              (std::vector<ColumnMap> { { { "status", "READ" }, { "n", 550 } },
                                        { { "status", "RECEIVED" }, { "n", 50 } } }));

    QStringList chats;
    // Stops one short of 600, so chat599 and its single message must survive the deletion.
    for (int i = 0; i < 599; ++i) {
        chats << QStringLiteral("chat%1").arg(i);
    }
    await(_dao->deleteAllByChatIds(chats));
    ASSERT_EQ(ids(await(_dao->getList())), QStringList { QStringLiteral("m599") });

    auto sent = *await(_dao->findById(QStringLiteral("m599")));
    sent.id = QStringLiteral("server-id");
    // The first argument finds the row and the object supplies the new id, so the row is renamed.
    // The list for the chat below holds one message, which shows that no second row was added.
    await(_dao->updateById(QStringLiteral("m599"), sent));
    EXPECT_EQ(ids(await(_dao->getList({ { "chatId", "chat599" } }))),
              QStringList { QStringLiteral("server-id") });
}

TEST_F(MessageDaoTest, BufferKeepsRecentMessagesAndSkipsUnreadableRows)
{
    ServerMessageDAO buffer;
    // Milliseconds in a day: 24 * 60 * 60 * 1000.
    const qint64 day = 86'400'000;
    // Ages of 31 and 29 days lie on either side of the cleanup's age limit. All three messages are
    // marked as processed, so only their age decides.
    for (const auto &[id, age] : { std::pair { "old", 31 * day }, std::pair { "recent", 29 * day },
                                   std::pair { "newest", 0LL } }) {
        ServerMessageDO message;
        message.id = QString::fromUtf8(id);
        message.sender = QStringLiteral("s");
        message.receiver = QStringLiteral("r");
        message.type = ServerMessageType::CHAT_MESSAGE;
        message.createDate = QDateTime::fromMSecsSinceEpoch(kNow - age);
        message.isProcessed = true;
        await(buffer.insert(message));
    }
    // A row an older version left behind with a type this one does not know.
    await(buffer.insertMap({ { "id", "broken" },
                             { "sender", "s" },
                             { "receiver", "r" },
                             { "createDate", kNow },
                             { "type", "NO_SUCH_TYPE" },
                             { "receiveStatus", "RECEIVED" } }));

    QStringList listed;
    for (const ServerMessageDO &message : await(buffer.getList())) {
        listed << message.id;
    }
    // One unreadable row does not make the listing fail: it is logged and skipped, and the
    // readable ones are still returned in order of creation.
    EXPECT_EQ(listed,
              (QStringList { QStringLiteral("old"), QStringLiteral("recent"),
                             QStringLiteral("newest") }));
    EXPECT_TRUE(dbLog().contains(QStringLiteral("Skipping unreadable buffered message id=broken")));

    // Not applied yet: perhaps the only copy left, kept however old.
    for (const bool confirmed : { false, true }) {
        // isProcessed is left unset here. Both values of isConfirmed are tried to show that
        // confirmation alone does not make an old message removable.
        ServerMessageDO waiting;
        waiting.id = QStringLiteral("old-waiting-") + QString::number(int(confirmed));
        waiting.sender = QStringLiteral("s");
        waiting.receiver = QStringLiteral("r");
        waiting.type = ServerMessageType::COMMON;
        waiting.createDate = QDateTime::fromMSecsSinceEpoch(kNow - 31 * day);
        waiting.isConfirmed = confirmed;
        await(buffer.insert(waiting));
    }

    // Only "old" is both processed and past the limit. "recent" is too young, the broken row is
    // dated kNow, and the two waiting rows have not been processed.
    EXPECT_EQ(await(buffer.deleteIncompletableMessages()), 1);
    EXPECT_EQ(await(buffer.findByIdMap(QStringLiteral("old"))).size(), 0u);
    EXPECT_EQ(await(buffer.findByIdMap(QStringLiteral("old-waiting-0"))).size(), 1u);
    EXPECT_EQ(await(buffer.findByIdMap(QStringLiteral("old-waiting-1"))).size(), 1u);
    // The result is the number of rows changed. The 1 also shows that "recent" outlived the
    // cleanup, and an unknown id gives 0 instead of an error.
    EXPECT_EQ(await(buffer.updateFields(QStringLiteral("recent"), { { "isConfirmed", 1 } })), 1);
    EXPECT_EQ(await(buffer.updateFields(QStringLiteral("gone"), { { "isConfirmed", 1 } })), 0);
}

} // namespace
} // namespace vx::test
