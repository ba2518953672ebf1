#include "db_fixture.h"

#include "db/dao/message_dao.h"

#include <algorithm>
#include <random>

namespace vx::test {
namespace {

const QString kChat = QStringLiteral("chat");
const QString kOther = QStringLiteral("other");

class MessagePagesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        open();
        dao.emplace();
    }

    static MessageDO row(const QString &id, const QString &chatId, qint64 at, bool pinned = false)
    {
        MessageDO message(chatId, QStringLiteral("text of ") + id,
                          QDateTime::fromMSecsSinceEpoch(at), id, QStringLiteral("{}"),
                          MessageStatus::SENT, MessageType::TEXT);
        message.isPinned = pinned;
        return message;
    }
    static QStringList ids(const std::vector<MessageDO> &rows)
    {
        QStringList list;
        for (const MessageDO &message : rows)
            list.append(message.id);
        return list;
    }
    QStringList indexNames()
    {
        QStringList names;
        for (const ColumnMap &index :
             mainQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "tbl_name = 'messages' AND name LIKE 'messages_%' ORDER BY "
                                      "name")))
            names.append(index.value(u"name").text());
        return names;
    }
    QString planOf(const QString &sql, std::vector<ColumnValue> params)
    {
        QStringList details;
        for (const ColumnMap &step : mainQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            details.append(step.value(u"detail").textForm());
        return details.join(QStringLiteral("; "));
    }

    std::optional<MessageDAO> dao;
};

// 250 messages of one chat in runs of three equal creation times, stored in a shuffled order and
// mixed with another chat's: every walk through the pages meets each message once, in the order
// (createDate, id).
TEST_F(MessagePagesTest, PagesWalkTheChatOnceInOrder)
{
    std::vector<MessageDO> rows;
    QStringList expected;
    for (int i = 0; i < 250; ++i) {
        // Ids that do not follow the insertion order within a run.
        const QString id
            = QStringLiteral("m-%1-%2").arg(i / 3, 3, 10, QLatin1Char('0')).arg(2 - i % 3);
        rows.push_back(row(id, kChat, 1000 + i / 3, i == 3 || i == 120 || i == 249));
        rows.push_back(row(QStringLiteral("o-%1").arg(i), kOther, 1000 + i, i == 0));
    }
    for (const MessageDO &message : rows) {
        if (message.chatId == kChat)
            expected.append(message.id);
    }
    std::sort(expected.begin(), expected.end(), [&rows](const QString &a, const QString &b) {
        const auto at = [&rows](const QString &id) {
            return std::find_if(rows.begin(), rows.end(),
                                [&id](const MessageDO &m) { return m.id == id; })
                ->createDate.toMSecsSinceEpoch();
        };
        return at(a) != at(b) ? at(a) < at(b) : a < b;
    });
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    await(dao->insertList(rows));

    const std::vector<MessageDO> newest = await(dao->getNewestPage(kChat, 100));
    EXPECT_EQ(ids(newest), expected.mid(150));

    QStringList walked = ids(newest);
    std::vector<MessageDO> page = newest;
    for (int guard = 0; guard < 10 && !page.empty(); ++guard) {
        page = await(dao->getPageBefore(kChat, MessageCursor::of(page.front()), 100));
        walked = ids(page) + walked;
    }
    EXPECT_EQ(walked, expected);

    // From a message up to another: the first included, the second not.
    const std::vector<MessageDO> range
        = await(dao->getRange(kChat, MessageCursor::of(*await(dao->findById(expected[10]))),
                              MessageCursor::of(*await(dao->findById(expected[150])))));
    EXPECT_EQ(ids(range), expected.mid(10, 140));

    QStringList pinned;
    for (const MessageDO &message : rows) {
        if (message.chatId == kChat && message.isPinned)
            pinned.append(message.id);
    }
    std::sort(pinned.begin(), pinned.end(), [&expected](const QString &a, const QString &b) {
        return expected.indexOf(a) < expected.indexOf(b);
    });
    EXPECT_EQ(ids(await(dao->getPinnedMessages(kChat))), pinned);
    EXPECT_EQ(await(dao->getOldestMessage(kChat))->id, expected.first());
    EXPECT_FALSE(await(dao->getOldestMessage(QStringLiteral("empty"))).has_value());
    EXPECT_TRUE(await(dao->getNewestPage(QStringLiteral("empty"), 100)).empty());
}

// Rows of older versions have no pin flag at all (NULL); they are not pinned.
TEST_F(MessagePagesTest, RowsWithoutPinFlagAreNotPinned)
{
    await(dao->insert(row(QStringLiteral("a"), kChat, 1, true)));
    await(dao->insert(row(QStringLiteral("b"), kChat, 2)));
    mainQuery(QStringLiteral("UPDATE messages SET isPinned = NULL WHERE id = 'b'"));
    EXPECT_EQ(ids(await(dao->getPinnedMessages(kChat))), QStringList { "a" });
}

// The indexes come with every open, also of a file that lacks them, and leave the schema version
// as it was; the page statements walk them instead of sorting the chat, and the start-up's
// statements over every chat read them instead of every message.
TEST_F(MessagePagesTest, IndexesAreMadeOnOpenAndUsedByThePages)
{
    const QStringList names { "messages_chat_date", "messages_chat_pinned", "messages_expiring",
                              "messages_unread" };
    EXPECT_EQ(indexNames(), names);
    for (const QString &name : names)
        mainQuery(QStringLiteral("DROP INDEX ") + name);
    await(_provider->reinitDb());
    EXPECT_EQ(indexNames(), names);
    EXPECT_EQ(mainQuery(QStringLiteral("PRAGMA user_version")).front().value(u"user_version"),
              ColumnValue(12));

    const struct
    {
        const char *name;
        SqlStatement statement;
        const char *index;
    } cases[] = {
        { "newest", MessageDAO::newestPageStatement(kChat, 101), "messages_chat_date" },
        { "before", MessageDAO::pageBeforeStatement(kChat, { 5, QStringLiteral("x") }, 101),
          "messages_chat_date" },
        { "pinned", MessageDAO::pinnedStatement(kChat), "messages_chat_pinned" },
        { "unread", MessageDAO::unreadCountsStatement(QStringLiteral("me")), "messages_unread" },
        { "last", MessageDAO::lastMessagesStatement({ kChat, kOther }), "messages_chat_date" },
        { "expiring", MessageDAO::expiringStatement(), "messages_expiring" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString plan = planOf(c.statement.sql, c.statement.params);
        EXPECT_TRUE(plan.contains(QString::fromUtf8(c.index))) << plan.toStdString();
        // No step reads the whole table (a partial index may be read whole).
        EXPECT_FALSE(plan.split(QStringLiteral("; ")).contains(QStringLiteral("SCAN messages")))
            << plan.toStdString();
        // The self-deleting rows are few: sorting them is cheap.
        if (std::string_view(c.name) != "expiring") {
            EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
        }
    }
}

} // namespace
} // namespace vx::test
