/*
 * Runs the row operations of the DAOs against a database that is opened afresh for each test, and
 * reads the tables back to see what was stored. The message table carries the writes, batches and
 * failures; the contact table carries conditions and orderings. DAO calls are tasks that await()
 * drives to their result, while mainQuery() reads with plain SQL, past the DAO under test. In the
 * failing calls here the DAO does not throw: it gives zero or an empty list, and the tests look
 * for the reason in the database log.
 */
#include "db_fixture.h"

#include "db/dao/contact_dao.h"
#include "db/dao/draft_dao.h"
#include "db/dao/message_dao.h"

namespace vx::test {
namespace {

class RepositoryTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes before open(), and both finish before the test body, so a DAO made
        // there finds an open database.
        DbTest::SetUp();
        open();
    }
    // The table name becomes part of the statement, since SQL cannot bind an identifier; pass
    // literals only. COUNT(*) gives one row even for an empty table, so front() has a row to read.
    qint64 count(const QString &table)
    {
        return mainQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
            .front()
            .value(u"n")
            .integer();
    }
    // Rows differ by id and by the text made from it: "m1" gets "text m1". Date, metadata, status
    // and type are the same in each row, so a test sets only the field it is about.
    static MessageDO message(const QString &id, const QString &chatId = QStringLiteral("c"))
    {
        MessageDO row(chatId, QStringLiteral("text ") + id, QDateTime::fromMSecsSinceEpoch(1000),
                      id, QStringLiteral("{}"), MessageStatus::SENT, MessageType::TEXT);
        return row;
    }
};

// The second insert names just id and chatId. The content turns null instead of staying "text m1",
// which shows a new row and not a merge. The metadata proves less: the first row held "{}" too, so
// that text fits both outcomes.
TEST_F(RepositoryTest, InsertOfAnExistingIdReplacesTheWholeRow)
{
    MessageDAO dao;
    EXPECT_GT(await(dao.insert(message(QStringLiteral("m1")))), 0);
    await(dao.insertMap({ { "id", "m1" }, { "chatId", "other" } }));
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT chatId, content, metadata FROM messages")),
              (std::vector<ColumnMap> {
                  { { "chatId", "other" }, { "content", nullptr }, { "metadata", "{}" } } }));
}

TEST_F(RepositoryTest, InsertListWithoutReplaceKeepsExistingRows)
{
    MessageDAO dao;
    await(dao.insert(message(QStringLiteral("m1"))));
    auto changed = message(QStringLiteral("m1"));
    changed.content = QStringLiteral("changed");
    // With false, a row whose id exists is skipped rather than replaced, and the batch goes on: m1
    // keeps "text m1" although "changed" was offered, and m2 is still added.
    await(dao.insertList({ changed, message(QStringLiteral("m2")) }, false));
    EXPECT_EQ(mainQuery(QStringLiteral("SELECT id, content FROM messages ORDER BY id")),
              (std::vector<ColumnMap> { { { "id", "m1" }, { "content", "text m1" } },
                                        { { "id", "m2" }, { "content", "text m2" } } }));
}

TEST_F(RepositoryTest, DeleteListSlicesLongListsInOneBatch)
{
    // A slice takes at most 500 ids, so 1001 ids make 500 + 500 + 1. Repeated values are not
    // merged: the list is 1001 times "x" and each one gets its own parameter.
    const auto statements = sql::sliced(QStringLiteral("DELETE FROM messages WHERE id IN "),
                                        QStringList(1001, QStringLiteral("x")));
    // An ASSERT, because the lines below index three statements and must not run on a shorter
    // vector.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].params.size(), 500u);
    EXPECT_EQ(statements[1].params.size(), 500u);
    EXPECT_EQ(statements[2].params.size(), 1u);
    EXPECT_EQ(statements[2].sql, QStringLiteral("DELETE FROM messages WHERE id IN (?)"));

    MessageDAO dao;
    std::vector<MessageDO> rows;
    QStringList ids;
    for (int i = 0; i < 1001; ++i) {
        ids << QStringLiteral("m%1").arg(i);
        rows.push_back(message(ids.back()));
    }
    // This id is not in the list to delete. A final count of 1 therefore shows that all three
    // slices ran and that they removed nothing else.
    rows.push_back(message(QStringLiteral("kept")));
    await(dao.insertList(rows));
    await(dao.deleteList(ids));
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
    // An empty list means no rows. If it were turned into a DELETE without a condition, the
    // remaining row would go as well.
    await(dao.deleteList({}));
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
}

TEST_F(RepositoryTest, GetListMapsJoinsConditionsAndBindsThemInOrder)
{
    ContactDAO dao;
    for (const auto &[id, type, alias] :
         { std::tuple { "g1", "GROUP", "x" }, std::tuple { "g2", "GROUP", "y" },
           std::tuple { "p1", "PERSON", "x" } }) {
        await(dao.insertMap({ { "serverId", id }, { "type", type }, { "alias", alias } }));
    }
    // Three rows from the loop plus two that the contacts table holds from the moment the database
    // is opened.
    EXPECT_EQ(await(dao.getListMaps()).size(), 5u);
    // Each of the other rows misses one condition: g2 has another alias, p1 another type. The
    // values must be bound in the order of the placeholders; swapped, the query would look for a
    // type "x" and find nothing.
    const ColumnMap conditions { { "type", "GROUP" }, { "alias", "x" } };
    EXPECT_EQ(sql::select(QStringLiteral("contacts"), {}, conditions, {}).sql,
              QStringLiteral("SELECT * FROM contacts WHERE type = ? AND alias = ?"));
    EXPECT_EQ(await(dao.getListMaps({ QStringLiteral("serverId") }, conditions)),
              (std::vector<ColumnMap> { { { "serverId", "g1" } } }));
}

TEST_F(RepositoryTest, UpdatesChangeOnlyTheRowOfTheId)
{
    MessageDAO dao;
    await(dao.insertList({ message(QStringLiteral("m1")), message(QStringLiteral("m2")) }));
    auto changed = message(QStringLiteral("m1"));
    changed.isPinned = true;
    // The result is the number of rows changed: 1 for a known id, 0 for an unknown one. An update
    // of a missing id adds no row, as the two rows read back below confirm.
    EXPECT_EQ(await(dao.update(changed)), 1);
    EXPECT_EQ(await(dao.updateFields(QStringLiteral("m2"), { { "content", "new" } })), 1);
    EXPECT_EQ(await(dao.updateFields(QStringLiteral("none"), { { "content", "new" } })), 0);
    EXPECT_EQ(
        mainQuery(QStringLiteral("SELECT id, content, isPinned FROM messages ORDER BY id")),
        (std::vector<ColumnMap> { { { "id", "m1" }, { "content", "text m1" }, { "isPinned", 1 } },
                                  { { "id", "m2" }, { "content", "new" }, { "isPinned", 0 } } }));
    await(dao.remove(QStringLiteral("m1")));
    EXPECT_EQ(await(dao.findByIdMap(QStringLiteral("m1"))).size(), 0u);
    EXPECT_EQ(await(dao.findByIdMap(QStringLiteral("m2"))).size(), 1u);
    await(dao.deleteAll());
    EXPECT_EQ(count(QStringLiteral("messages")), 0);
    EXPECT_EQ(dao.toString(), QStringLiteral("messages "));
}

TEST_F(RepositoryTest, AFailedBatchChangesNothing)
{
    MessageDAO dao;
    // The first map could be stored on its own; the second names a column the table lacks. A count
    // of 0 means the first insert was undone with it. The log names the method insertList,
    // although the call was insertMapList.
    await(dao.insertMapList({ { { "id", "a" } }, { { "id", "b" }, { "noSuchColumn", 1 } } }));
    EXPECT_EQ(count(QStringLiteral("messages")), 0);
    EXPECT_TRUE(dbLog().contains(QStringLiteral("DB access error: table=messages, "
                                                "method=insertList")));
}

// Column names and orderings cannot be bound as parameters, so they end up in the statement text
// and have to be checked before it is built. A refused name gives 0 or an empty list, and the
// table with its row is still there afterwards.
TEST_F(RepositoryTest, NamesThatAreNoIdentifiersNeverReachTheStatement)
{
    MessageDAO dao;
    await(dao.insert(message(QStringLiteral("m1"))));
    EXPECT_EQ(await(dao.updateFields(QStringLiteral("m1"),
                                     { { "content = 'x'; DROP TABLE messages; --", "y" } })),
              0);
    EXPECT_TRUE(await(dao.getListMaps({}, {}, QStringLiteral("createDate; DROP TABLE x"))).empty());
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
    EXPECT_TRUE(dbLog().contains(QStringLiteral("method=updateFields")));
}

TEST_F(RepositoryTest, OrderingsOfColumnsCollationsAndDirectionsAreAccepted)
{
    ContactDAO dao;
    for (const auto &[id, alias] :
         { std::pair { "p1", "bob" }, std::pair { "p2", "Alice" }, std::pair { "p3", "Carl" } }) {
        await(dao.insertMap({ { "serverId", id }, { "type", "PERSON" }, { "alias", alias } }));
    }
    // The aliases tell the collations apart. NOCASE gives Alice, bob, Carl (p2, p1, p3); BINARY
    // and RTRIM put capitals before small letters and give Alice, Carl, bob (p2, p3, p1). The
    // three rows tie on type and color, so in the last cases a later term decides.
    struct Case
    {
        const char *orderBy;
        QStringList ids;
    } cases[] = {
        { "alias COLLATE NOCASE ASC", { "p2", "p1", "p3" } },
        { "alias collate nocase desc", { "p3", "p1", "p2" } },
        { "alias", { "p2", "p3", "p1" } },
        { "alias COLLATE BINARY DESC", { "p1", "p3", "p2" } },
        { "alias COLLATE RTRIM", { "p2", "p3", "p1" } },
        { "alias  Collate  NoCase", { "p2", "p1", "p3" } },
        { "type, alias COLLATE NOCASE", { "p2", "p1", "p3" } },
        { "type ASC,serverId DESC", { "p3", "p2", "p1" } },
        { "type DESC , color, serverId COLLATE NOCASE", { "p1", "p2", "p3" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orderBy);
        const QString orderBy = QString::fromLatin1(c.orderBy);
        // Compares addresses: checkOrderBy hands back the string it was given, not a copy. Its
        // argument must therefore outlive the use of the result.
        EXPECT_EQ(&checkOrderBy(orderBy), &orderBy);
        QStringList ids;
        // The type condition keeps the rows the table starts with out of the result.
        for (const ColumnMap &row : await(dao.getListMaps({ QStringLiteral("serverId") },
                                                          { { "type", "PERSON" } }, orderBy))) {
            ids << row.value(u"serverId").text();
        }
        EXPECT_EQ(ids, c.ids);
    }
    // A refused or failed ordering would have logged an error under getList, so its absence shows
    // that each case really ran.
    EXPECT_FALSE(dbLog().contains(QStringLiteral("method=getList")));
}

TEST_F(RepositoryTest, OrderingsOutsideTheTermGrammarAreRefused)
{
    ContactDAO dao;
    // A term is a bare column name, then optionally COLLATE with a known collation, then
    // optionally ASC or DESC, in that order and separated by spaces. Terms are joined by single
    // commas. Each entry breaks one of these rules, for example by a quoted name, a tab, an
    // expression or a direction before the collation.
    const char *refused[] = {
        "",
        " ",
        "alias; DROP TABLE contacts",
        "alias COLLATE NOCASE; DROP TABLE contacts",
        "alias COLLATE NOCASE ASC -- comment",
        "alias /* comment */",
        "alias\n",
        "alias\tDESC",
        "alias COLLATE",
        "alias COLLATE evil",
        "alias COLLATE \"NOCASE\"",
        "alias COLLATENOCASE",
        "alias DESC COLLATE NOCASE",
        "alias ASC DESC",
        "alias NULLS FIRST",
        "COLLATE NOCASE",
        "ASC",
        "\"alias\"",
        "contacts.alias",
        "1",
        "-alias",
        "random()",
        "(SELECT avatar FROM contacts)",
        "CASE WHEN 1 THEN alias END",
        "alias COLLATE NOCASE ASC, (SELECT 1)",
        "alias,",
        ", alias",
        "alias,,type",
        "alias ASC type",
        // Letters that only fold to ASCII ones (long s, Kelvin sign).
        "alia\u017f",
        "alias COLLATE NOCA\u017fE",
        "\u212aey A\u017fC",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        const QString orderBy = QString::fromUtf8(text);
        EXPECT_THROW(checkOrderBy(orderBy), ArgumentError);
        // The check throws, but getListMaps does not pass that on: its caller gets an empty list.
        // The empty text is tried on the check alone.
        if (!orderBy.isEmpty()) {
            EXPECT_TRUE(await(dao.getListMaps({}, {}, orderBy)).empty());
        }
    }
    // Only the two initial rows exist in this test, and they survive the entries that contain a
    // DROP.
    EXPECT_EQ(count(QStringLiteral("contacts")), 2);

    // A term of the grammar that names no column of the table is refused by SQLite.
    EXPECT_NO_THROW(checkOrderBy(QStringLiteral("noSuchColumn COLLATE NOCASE")));
    EXPECT_TRUE(
        await(dao.getListMaps({}, {}, QStringLiteral("noSuchColumn COLLATE NOCASE"))).empty());
    EXPECT_TRUE(dbLog().contains(QStringLiteral("DB access error: table=contacts, "
                                                "method=getList")));
}

TEST_F(RepositoryTest, EveryOperationOnAClosedDatabaseLogsAndGivesItsEmptyResult)
{
    MessageDAO dao;
    DraftDAO drafts;
    // The DAOs are made while the database is open and lose it here, so each call below has to
    // cope with a connection that has gone.
    await(_provider->closeDb());
    EXPECT_EQ(await(dao.insert(message(QStringLiteral("m")))), 0);
    EXPECT_EQ(await(dao.update(message(QStringLiteral("m")))), 0);
    EXPECT_EQ(await(dao.updateFields(QStringLiteral("m"), { { "content", "x" } })), 0);
    await(dao.remove(QStringLiteral("m")));
    await(dao.deleteAll());
    await(dao.deleteList({ QStringLiteral("m") }));
    await(dao.insertList({ message(QStringLiteral("m")) }));
    await(dao.updateList({ message(QStringLiteral("m")) }));
    EXPECT_TRUE(await(dao.findByIdMap(QStringLiteral("m"))).empty());
    EXPECT_TRUE(await(dao.getListMaps()).empty());
    EXPECT_TRUE(await(drafts.getList()).empty());

    const QString log = dbLog();
    // The logged names are not always those of the calls: remove logs as "delete", findByIdMap as
    // "findById" and getListMaps as "getList".
    for (const char *method : { "insert", "update", "updateFields", "delete", "deleteAll",
                                "deleteList", "insertList", "updateList", "findById", "getList" }) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(log.contains(QStringLiteral("DB access error: table=messages, method=")
                                 + QString::fromLatin1(method)));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("DB access error: table=draft, method=getList")));
}

TEST_F(RepositoryTest, ADaoMadeBeforeReinitUsesTheReopenedDatabase)
{
    MessageDAO dao;
    // The DAO is older than the reopened database. It must look up the connection for each call;
    // one kept from its construction would be closed by now.
    await(_provider->reinitDb());
    await(dao.insert(message(QStringLiteral("m1"))));
    EXPECT_EQ(count(QStringLiteral("messages")), 1);
}

TEST_F(RepositoryTest, EveryConnectionFoldsCaseInItsSql)
{
    // SQLite registers functions per connection, so fold_case has to be added to both databases; a
    // query on one says nothing about the other.
    for (const DbKind kind : { DbKind::Main, DbKind::Temp }) {
        const std::vector<ColumnMap> rows
            = await(_provider->run<std::vector<ColumnMap>>(kind, [](Database &db) {
                  // Folding is more than lower case: "ß" becomes "ss", so a result can be longer
                  // than its input. Null stays null, and the number 7 comes back as an integer,
                  // not as text.
                  return db.query({ QStringLiteral("SELECT fold_case(?) AS a, fold_case(?) AS b, "
                                                   "fold_case(NULL) AS c, fold_case(7) AS d"),
                                    { QStringLiteral("ПРИВЕТ Straße"), QStringLiteral("ABC") } });
              }));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().value(u"a").text(), QStringLiteral("привет strasse"));
        EXPECT_EQ(rows.front().value(u"b").text(), QStringLiteral("abc"));
        EXPECT_EQ(rows.front().value(u"c").type(), ColumnValue::Type::Null);
        EXPECT_EQ(rows.front().value(u"d").integer(), 7);
    }
}

} // namespace
} // namespace vx::test
