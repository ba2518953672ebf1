/*
 * Tests what the DAOs of single tables add to the shared row operations: contacts, channels,
 * posts, drafts and calls. A fake clock supplies the time, so activity stamps can be compared
 * exactly. Contacts get the most attention, since their avatar is left out of lists and must
 * survive when a listed contact is written back. Several contact calls change the object passed to
 * them as well as the row, so the tests compare both. The remaining tests fix the order, filters
 * and counts of each table's queries.
 */
#include "db_fixture.h"
#include "test_util.h"

#include "db/dao/channel_dao.h"
#include "db/dao/contact_dao.h"
#include "db/dao/draft_dao.h"
#include "db/dao/post_dao.h"
#include "db/dao/sip_call_dao.h"
#include "fake_clock.h"

namespace vx::test {
namespace {

class TableDaoTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // In these tests the time moves only through advance(), so a stamp is exactly kNow plus
        // the steps taken so far.
        _clock.setNow(QDateTime::fromMSecsSinceEpoch(kNow));
        open();
    }
    // The avatar stays unset and the activity time is a filler that insert() overwrites. Tests
    // that need an old time set it afterwards and update without a stamp.
    static ContactDO contact(const QString &id, std::optional<QString> personalId = {})
    {
        ContactDO row;
        row.serverId = id;
        row.personalId = std::move(personalId);
        row.alias = id;
        row.type = QStringLiteral("PERSON");
        row.color = QStringLiteral("4290065516");
        row.lastActivityTime = 5;
        return row;
    }
    FakeClock _clock;
};

TEST_F(TableDaoTest, ContactsAreFoundByServerIdOrPersonalId)
{
    ContactDAO dao;
    auto alice = contact(QStringLiteral("alice"), QStringLiteral("p-alice"));
    await(dao.insert(alice));
    // insert() takes the contact by reference and stamps the caller's object too: the 5 from
    // contact() has become kNow.
    EXPECT_EQ(alice.lastActivityTime, kNow);
    // Either id leads to the same row, and the result carries the server id whichever one was
    // asked for.
    for (const char *id : { "alice", "p-alice" }) {
        SCOPED_TRACE(id);
        auto found = await(dao.findById(QString::fromLatin1(id)));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->serverId, QStringLiteral("alice"));
    }
    EXPECT_FALSE(await(dao.findById(QStringLiteral("nobody"))));
}

TEST_F(TableDaoTest, ContactUpdatesStampActivityUnlessAskedNotTo)
{
    ContactDAO dao;
    auto bob = contact(QStringLiteral("bob"));
    await(dao.insert(bob));
    bob.lastActivityTime = 7;
    // With false the given time is stored as it is, here 7. Without the argument the update
    // replaces it with the current time, in the row and in bob.
    EXPECT_EQ(await(dao.update(bob, false)), 1);
    EXPECT_EQ(await(dao.findById(QStringLiteral("bob")))->lastActivityTime, 7);

    _clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(await(dao.update(bob)), 1);
    EXPECT_EQ(bob.lastActivityTime, kNow + 10);

    _clock.advance(std::chrono::milliseconds(10));
    // Only the row is stamped here. The object bob still says kNow + 10, so writing it back
    // without a stamp would turn the time back.
    await(dao.updateActivityById(QStringLiteral("bob")));
    EXPECT_EQ(await(dao.findById(QStringLiteral("bob")))->lastActivityTime, kNow + 20);
}

// A change reads the row in the same job that writes it: a write made since the caller's read
// stays, only the named columns are written (the avatar too stays), and the documents keep their
// compact text.
TEST_F(TableDaoTest, AChangeWritesOnlyItsFieldsIntoTheRowAsStored)
{
    ContactDAO dao;
    auto team = contact(QStringLiteral("team"));
    team.type = QStringLiteral("GROUP");
    team.avatar = QByteArray("\x89PNG", 4);
    team.setInfo(Json { { "members", { "a", "b" } }, { "admin", "a" } });
    team.setOptions(Json { { "key", "k" } });
    await(dao.insert(team));
    // Another writer, after the caller last read the row.
    ContactDO other = *await(dao.findById(QStringLiteral("team")));
    other.setOption(QStringLiteral("isMuted"), true);
    other.addArrayItemsToInfo(QStringLiteral("members"), { QStringLiteral("c") });
    await(dao.update(other, false));

    ContactChange change;
    // Describes the steps without touching the database. They are applied later to the row as it
    // is then, which is why the change holds no copy of the contact.
    change.removeFromInfoList("members", { QStringLiteral("b") }).setOption("mark", -1);
    _clock.advance(std::chrono::milliseconds(10));
    // The last argument asks for an activity stamp. The result is the contact after the change, or
    // nothing if no row was written.
    const std::optional<ContactDO> changed
        = await(dao.change(QStringLiteral("team"), change, true));
    ASSERT_TRUE(changed);
    const ContactDO stored = *await(dao.findById(QStringLiteral("team")));
    // The members went from a, b to a, b, c by the other writer, and losing b leaves a, c. The
    // options keep key and isMuted and get mark at the end. Writing from the older object team
    // would have lost both c and isMuted.
    EXPECT_EQ(stored.info, QStringLiteral(R"({"members":["a","c"],"admin":"a"})"));
    EXPECT_EQ(stored.options, QStringLiteral(R"({"key":"k","isMuted":true,"mark":-1})"));
    EXPECT_EQ(stored.type, QStringLiteral("GROUP"));
    EXPECT_EQ(stored.lastActivityTime, kNow + 10);
    EXPECT_EQ(changed->info, stored.info);
    EXPECT_EQ(await(dao.getAvatars({ QStringLiteral("team") })).value(QStringLiteral("team")),
              QByteArray("\x89PNG", 4));

    // Without a row, or with a list step on a key that holds no list, nothing is written.
    EXPECT_FALSE(await(dao.change(QStringLiteral("nobody"), change)));
    ContactChange misfit;
    // "admin" holds a string, so there is no list to add to. The whole change is given up and the
    // stored info stays the same.
    misfit.addToInfoList("admin", { QStringLiteral("x") });
    EXPECT_FALSE(await(dao.change(QStringLiteral("team"), misfit)));
    EXPECT_EQ(await(dao.findById(QStringLiteral("team")))->info, stored.info);
}

// A contact from getList carries no avatar; pinning or muting it must not erase the stored one.
TEST_F(TableDaoTest, WritingAContactReadWithoutItsAvatarKeepsTheAvatar)
{
    ContactDAO dao;
    auto carol = contact(QStringLiteral("carol"));
    carol.avatar = QByteArray("\x89PNG", 4);
    await(dao.insert(carol));

    struct Case
    {
        const char *name;
        // Lambdas without captures convert to this pointer, and a coroutine without captures
        // cannot outlive them. The contact is passed by value, so each write stamps its own copy;
        // the DAO is a reference and must live until the task ends.
        QCoro::Task<> (*write)(ContactDAO &, ContactDO);
    } cases[] = {
        { "update",
          [](ContactDAO &d, ContactDO c) -> QCoro::Task<> {
              co_await d.update(c, false);
          } },
        { "insert",
          [](ContactDAO &d, ContactDO c) -> QCoro::Task<> {
              co_await d.insert(c);
          } },
        { "updateList",
          [](ContactDAO &d, ContactDO c) -> QCoro::Task<> {
              // The list lives in the coroutine frame, which lasts until the awaited call is done.
              std::vector<ContactDO> list { c };
              co_await d.updateList(list);
          } },
        { "insertList",
          [](ContactDAO &d, ContactDO c) -> QCoro::Task<> {
              std::vector<ContactDO> list { c };
              co_await d.insertList(list);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each way of writing, so the contact has no avatar at the time it is saved.
        // An insert is the delicate case: a plain replace of the row sets columns that are not
        // given to null.
        auto listed = await(dao.getList());
        auto it = std::find_if(listed.begin(), listed.end(),
                               [](const ContactDO &row) { return row.serverId == u"carol"; });
        ASSERT_NE(it, listed.end());
        EXPECT_FALSE(it->avatar);
        it->setOption(QStringLiteral("isPined"), true);
        await(c.write(dao, *it));
        const auto avatars = await(dao.getAvatars({ QStringLiteral("carol") }));
        EXPECT_EQ(avatars.value(QStringLiteral("carol")), QByteArray("\x89PNG", 4));
        EXPECT_EQ(await(dao.findById(QStringLiteral("carol")))
                      ->getOptionsOrDefault<bool>(QStringLiteral("isPined")),
                  true);
    }
    // Removing the avatar is explicit.
    await(dao.updateFields(QStringLiteral("carol"), { { "avatar", nullptr } }));
    EXPECT_TRUE(await(dao.getAvatars({ QStringLiteral("carol") })).isEmpty());
}

TEST_F(TableDaoTest, ContactListAvatarsAndLastVisits)
{
    ContactDAO dao;
    auto dave = contact(QStringLiteral("dave"));
    dave.avatar = QByteArray("img");
    await(dao.insert(dave));
    auto erin = contact(QStringLiteral("erin"));
    await(dao.insert(erin));

    const auto listed = await(dao.getList(QStringLiteral("serverId ASC")));
    QStringList ids;
    for (const ContactDO &row : listed) {
        ids << row.serverId;
        EXPECT_FALSE(row.avatar);
    }
    // Two of the four rows come with the new database; the test adds only dave and erin.
    EXPECT_EQ(ids, (QStringList { "channelMetaContact", "dave", "erin", "vantrelux" }));

    // No ids means no avatars, not the avatars of all contacts. In the next call erin is left out,
    // because she has none.
    EXPECT_TRUE(await(dao.getAvatars({})).isEmpty());
    const auto avatars = await(dao.getAvatars({ QStringLiteral("dave"), QStringLiteral("erin") }));
    EXPECT_EQ(avatars, (QHash<QString, QByteArray> { { QStringLiteral("dave"), "img" } }));

    // One call for several contacts. dave's status carries a time, which is stored; erin's has
    // none, so her last visit stays unset.
    await(dao.updateLastVisit(
        { { QStringLiteral("dave"), StatusDO { OnlineStatusType::OFFLINE, 42 } },
          { QStringLiteral("erin"), StatusDO { OnlineStatusType::ONLINE, {} } } }));
    EXPECT_EQ(await(dao.findById(QStringLiteral("dave")))->lastVisitTime, 42);
    EXPECT_FALSE(await(dao.findById(QStringLiteral("erin")))->lastVisitTime);
}

// The ordering the contact list and the synchronisation load the contacts with.
TEST_F(TableDaoTest, ContactsAreListedByAliasIgnoringCase)
{
    ContactDAO dao;
    for (const char *alias : { "bob", "Alice", "carol", "Bea" }) {
        // The id is the alias in lower case; only the alias keeps the mixed case that the ordering
        // has to ignore.
        auto row = contact(QString::fromLatin1(alias).toLower());
        row.alias = QString::fromLatin1(alias);
        await(dao.insert(row));
    }
    QStringList aliases;
    for (const ContactDO &row : await(dao.getList(QStringLiteral("alias COLLATE NOCASE ASC")))) {
        aliases << row.alias.value_or(QStringLiteral("-"));
    }
    // The "-" stands for a contact without an alias, and SQLite puts nulls first when ascending.
    // Compared by plain character codes, bob and carol would come after all the capitalised names.
    EXPECT_EQ(aliases, (QStringList { "-", "Alice", "Bea", "bob", "carol", "Vantrelux" }));
    EXPECT_FALSE(dbLog().contains(QStringLiteral("method=getList")));
}

TEST_F(TableDaoTest, ChannelsAreListedAndUpdatedTogether)
{
    ChannelDAO dao;
    ChannelDO news;
    news.id = QStringLiteral("news");
    news.alias = QStringLiteral("News");
    ChannelDO sport = news;
    sport.id = QStringLiteral("sport");
    await(dao.insertList({ news, sport }));
    news.postsCount = 3;
    sport.isDeleted = true;
    // Each channel is written with its own values, so both changes must arrive, each in the right
    // row.
    await(dao.updateChannels({ news, sport }));
    auto channels = await(dao.getList());
    ASSERT_EQ(channels.size(), 2u);
    // The list is asked for without an ordering, so the test sorts it before using positions: news
    // is 0 and sport is 1.
    std::sort(channels.begin(), channels.end(),
              [](const ChannelDO &a, const ChannelDO &b) { return a.id < b.id; });
    EXPECT_EQ(channels[0].postsCount, 3);
    EXPECT_TRUE(channels[1].isDeleted);
}

TEST_F(TableDaoTest, PostQueries)
{
    PostDAO dao;
    struct Row
    {
        const char *id;
        const char *channelId;
        const char *status;
        qint64 createDate;
        const char *content;
    } rows[] = {
        { "p1", "a", "UNREAD", 1, "see http://x" }, { "p2", "a", "LIKED", 2, "plain" },
        { "p3", "a", "UNREAD", 3, "mail me@x.y" },  { "p4", "b", "DISLIKED", 4, "www.b" },
        { "p5", "b", "READ", 5, "plain" },
    };
    for (const Row &row : rows) {
        PostDO post;
        post.id = QString::fromUtf8(row.id);
        post.channelId = QString::fromUtf8(row.channelId);
        post.localStatus = QString::fromUtf8(row.status);
        post.createDate = row.createDate;
        post.content = QString::fromUtf8(row.content);
        await(dao.insert(post));
    }
    auto ids = [](const std::vector<PostDO> &posts) {
        QStringList result;
        for (const PostDO &post : posts) {
            result << post.id;
        }
        return result;
    };
    EXPECT_EQ(await(dao.findById(QStringLiteral("p2")))->localStatus, QStringLiteral("LIKED"));
    // Newest first: the dates 3, 2, 1 give p3, p2, p1.
    EXPECT_EQ(ids(await(dao.getPostsForChannel(QStringLiteral("a")))),
              (QStringList { "p3", "p2", "p1" }));
    EXPECT_EQ(ids(await(dao.getPostsWithLinks(QStringLiteral("a")))), (QStringList { "p3", "p1" }));
    EXPECT_EQ(await(dao.getReactions(PostStatus::LIKED)), QSet<QString> { QStringLiteral("p2") });
    // A channel without unread posts has no entry at all, so b is missing instead of being 0.
    EXPECT_EQ(await(dao.getUnreadCounts()),
              (QHash<QString, qint64> { { QStringLiteral("a"), 2 } }));
    // Changes p1 and p3 only. A liked post has to keep its status, because that is where the
    // reaction is stored; p2 is still found below.
    EXPECT_EQ(await(dao.markAllAsRead(QStringLiteral("a"))), 2);
    EXPECT_EQ(await(dao.getReactions(PostStatus::LIKED)), QSet<QString> { QStringLiteral("p2") });
    EXPECT_TRUE(await(dao.getUnreadCounts()).isEmpty());
    EXPECT_EQ(await(dao.deleteAllByChannel(QStringLiteral("b"))), 2);
    EXPECT_EQ(await(dao.getListMaps()).size(), 3u);

    await(_provider->closeDb());
    // This query lets the database error through to its caller, while markAllAsRead answers with
    // 0. Callers have to handle both ways.
    EXPECT_THROW(await(dao.getPostsWithLinks(QStringLiteral("a"))), DatabaseException);
    EXPECT_EQ(await(dao.markAllAsRead(QStringLiteral("a"))), 0);
}

TEST_F(TableDaoTest, DraftsAndCallsAreListed)
{
    DraftDAO drafts;
    await(drafts.insert(DraftDO(QStringLiteral("chat"), QStringLiteral("first"))));
    // A chat has one draft: the second insert replaces "first" instead of adding a row. QString()
    // equals any empty string, so the check below accepts null and empty text alike.
    await(drafts.insert(DraftDO(QStringLiteral("chat"), QString())));
    const auto listed = await(drafts.getList());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().text, QString());

    SipCallDAO calls;
    // Inserted out of order on purpose of the check: 10, 30, 20 must come back newest first as 30,
    // 20, 10.
    for (const auto &[id, date] :
         { std::pair { "old", 10 }, std::pair { "new", 30 }, std::pair { "mid", 20 } }) {
        SipCallDO call;
        call.id = QString::fromUtf8(id);
        call.number = QStringLiteral("+100");
        call.date = QDateTime::fromMSecsSinceEpoch(date);
        await(calls.insert(call));
    }
    QStringList order;
    for (const SipCallDO &call : await(calls.getList())) {
        order << call.id;
    }
    EXPECT_EQ(order, (QStringList { "new", "mid", "old" }));
}

} // namespace
} // namespace vx::test
