/*
 * Checks the actions that fill a channel's posts, from the local database or from the service one
 * month page at a time. Page numbers count months back from the test clock: with the clock in
 * June, "0" is June and "3" is March. A test puts posts into the database or on the fake gateway,
 * sets the channel slice and runs an action, then compares the pages asked, the callbacks logged
 * and the posts held in the state. SetUp moves the clock before a test makes posts or channels,
 * because their ages are taken from it.
 */
#include "channel_fixture.h"

#include "actions/channels/channel_values.h"
#include "actions/channels/post_loading_actions.h"
#include "redux/reducers/channel_reducers.h"

#include <QTime>

namespace vx::test {
namespace {

// The id is also written out in the path filter of pagesAsked and in the failing route of
// AFailedPageEndsTheRun, so these have to change together.
const QString kChannel = QStringLiteral("C");

// One run of month pages: the service's posts and what the run asked and called.
struct PagingCase
{
    // Shown by SCOPED_TRACE, so that a failed check names its case.
    const char *name;
    // One entry per post on the service: how many months ago it was made.
    QList<int> postMonths;
    // A post held in the state before the run, made that many months ago.
    std::optional<int> heldMonthsAgo;
    // Age of the channel itself. Without a value the state gets no creation date, and the run has
    // to find its end in another way.
    std::optional<int> createdMonthsAgo;
    // The expected page numbers in the order asked; a page asked twice or out of turn fails the
    // case.
    QStringList pages;
    QStringList callbacks;
    // Counts the held post too: one held and one loaded make 2.
    int postsAfter;
};

class PostLoadingTest : public ChannelActionTest
{
protected:
    void SetUp() override
    {
        ChannelActionTest::SetUp();
        // Mid-June, so that whole months back are plain to count.
        clock.setNow(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    }

    // The posts count is 1 whatever the service holds, so the expected ends of the runs do not
    // follow from it.
    ChannelState channel(std::optional<int> createdMonthsAgo = std::nullopt)
    {
        ChannelState state;
        state.id = kChannel;
        state.postsCount = 1;
        // With 2 the date is 15 April 2024, which makes page 2 the oldest month of the channel.
        if (createdMonthsAgo)
            state.createDate = clock.now().addMonths(-*createdMonthsAgo);
        return state;
    }

    PostState post(const QString &id) const
    {
        PostState state;
        state.id = id;
        state.channelId = kChannel;
        return state;
    }

    void runPagingCases(const QList<PagingCase> &cases);

    // The callbacks keep the bare pointer to the log, so the list must outlive the run. The tests
    // declare it before the dispatch and wait for the run to end.
    LoadPostPagesAction pages(const ChannelState &state, QStringList *log)
    {
        return LoadPostPagesAction(
            { .channel = state,
              .onComplete = [log] { log->append(QStringLiteral("complete")); },
              .onNoMorePosts = [log] { log->append(QStringLiteral("noMore")); },
              .onFailure =
                  [log] {
                      log->append(QStringLiteral("failure"));
                  } });
    }

    // The page numbers asked for the channel, in order.
    QStringList pagesAsked() const
    {
        QStringList pages;
        // The page is the last piece of the path: channel/posts/C/2 gives "2".
        for (const QString &path : requested("GET", QStringLiteral("channel/posts/C/")))
            pages.append(path.section(QLatin1Char('/'), -1));
        return pages;
    }
};

// A missing entry and an empty one are not the same. std::nullopt puts no entry into the slice and
// the stored posts are loaded; an empty list puts in an entry without posts, which stays empty
// although two posts are stored.
TEST_F(PostLoadingTest, LocalPostsLoadOnlyIntoAMissingEntry)
{
    struct Case
    {
        const char *name;
        std::optional<QStringList> entry;
        QStringList expected;
    };
    const QList<Case> cases = {
        { "no entry: the stored posts, newest first", std::nullopt, { "new", "old" } },
        { "an empty entry reads nothing", QStringList(), {} },
        { "an entry with posts stays", QStringList { "held" }, { "held" } },
    };
    storePost(QStringLiteral("old"), kChannel, PostStatus::READ, 1'000);
    storePost(QStringLiteral("new"), kChannel, PostStatus::UNREAD, 2'000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh slice for each case drops the entry that the case before has loaded.
        ChannelListState slice;
        if (c.entry) {
            PostList held;
            for (const QString &id : *c.entry)
                held.append(PostRef(post(id)));
            slice.posts.append({ kChannel, held });
        }
        setChannels(slice);
        run(LoadLocalPostsAction({ .channelId = kChannel }));
        EXPECT_EQ(postIds(kChannel), c.expected);
    }
}

TEST_F(PostLoadingTest, PostsWithLinksAreThoseWhoseTextHoldsALink)
{
    struct Case
    {
        const char *content;
        bool kept;
    };
    const QList<Case> cases = {
        { "read https://example.com/page today", true },
        { "http://www.example.org", true },
        { "write to someone@example.org", true },
        { "www alone is no link", false },
        { "an @ sign alone", false },
        { "no link at all", false },
    };
    QStringList expected;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        storePost(id, kChannel, PostStatus::READ, 1'000 + i, QString::fromUtf8(cases[i].content));
        // Later posts get later times (1'000 + i) and the result is newest first, so kept ids go
        // to the front: p2, p1, p0.
        if (cases[i].kept)
            expected.prepend(id);
    }
    // Holds a link but belongs to channel D, so it would turn up in the result if the channel were
    // not checked.
    storePost(QStringLiteral("other"), QStringLiteral("D"), PostStatus::READ, 1, "https://a.bc");
    // Stays without a value when the callback does not run, which an empty list of posts could not
    // show.
    std::optional<QStringList> found;
    run(LoadLocalPostsWithLinksAction(
        { .channelId = kChannel, .onSuccess = [&found](QList<PostState> posts) {
             QStringList ids;
             for (const PostState &post : posts)
                 ids.append(post.id);
             found = ids;
         } }));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, expected);
    EXPECT_EQ(channels().postsOf(kChannel), nullptr) << "the state stays";
}

void PostLoadingTest::runPagingCases(const QList<PagingCase> &cases)
{
    for (const PagingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one channel id and the post ids s0, s1 and so on, so the channel of the
        // case before has to go first.
        gatewayChannels().removeChannel(kChannel);
        gateway.clearLog();
        serviceChannel(kChannel);
        for (qsizetype i = 0; i < c.postMonths.size(); ++i)
            servicePost(QStringLiteral("s%1").arg(i), kChannel, c.postMonths[i]);
        ChannelListState slice;
        // The held post is put into the state but not on the gateway. No page can bring it; it
        // just moves the starting page.
        if (c.heldMonthsAgo) {
            PostState held = post(QStringLiteral("held"));
            held.createDate = clock.now().addMonths(-*c.heldMonthsAgo);
            slice.posts.append({ kChannel, PostList { PostRef(held) } });
        }
        setChannels(slice);

        QStringList log;
        run(pages(channel(c.createdMonthsAgo), &log));
        EXPECT_EQ(pagesAsked(), c.pages);
        EXPECT_EQ(log, c.callbacks);
        // An entry must exist even after a run that found nothing, and the next check dereferences
        // it. A failure here returns from the helper, so the remaining cases do not run.
        ASSERT_NE(channels().postsOf(kChannel), nullptr);
        EXPECT_EQ(channels().postsOf(kChannel)->size(), c.postsAfter);
        // Pages live in the state only.
        EXPECT_TRUE(storedPosts(kChannel).empty());
    }
}

// Here the fake service itself reports the end once a page lies beyond its oldest post. With posts
// 0, 0 and 2 months old, pages 0 and 2 log "complete", the empty page 1 logs nothing, and page 3
// logs "noMore". A post held from three months ago makes the run start at page 4.
TEST_F(PostLoadingTest, MonthPagesRunUntilTwentyPostsOrTheEndOfTheHistory)
{
    // 15 posts this month, 10 last month and 5 the month before. After page 0 there are 15, still
    // under twenty; after page 1 there are 25, so page 2 is not asked and "noMore" is not called,
    // as older posts remain.
    QList<int> crowded;
    for (int i = 0; i < 15; ++i)
        crowded << 0;
    for (int i = 0; i < 10; ++i)
        crowded << 1;
    for (int i = 0; i < 5; ++i)
        crowded << 2;
    runPagingCases({
        { "no posts held: the current month first",
          { 0, 0, 2 },
          {},
          {},
          { "0", "1", "2", "3" },
          { "complete", "complete", "noMore" },
          3 },
        { "held down to March in June: February next",
          { 5 },
          3,
          {},
          { "4", "5", "6" },
          { "complete", "noMore" },
          2 },
        { "twenty posts end the run mid-history",
          crowded,
          {},
          {},
          { "0", "1" },
          { "complete", "complete" },
          25 },
        { "no posts at all: an empty entry", {}, {}, {}, { "0" }, { "noMore" }, 0 },
        { "empty months call nothing",
          { 0, 3 },
          {},
          {},
          { "0", "1", "2", "3", "4" },
          { "complete", "complete", "noMore" },
          2 },
    });
}

// With a service that gives no end, the action has to stop by itself. A channel created two months
// ago is asked up to page 2 and no further. If the held post is already from that month, no
// request goes out, yet "noMore" is still called.
TEST_F(PostLoadingTest, WithoutAnEndFromTheServiceTheCreationMonthOrTwoEmptyYearsEndIt)
{
    // A service that answers every month with a list, never "not found".
    gateway.route("GET", QStringLiteral("/api/server/channel/posts/{id}/{page}"),
                  [this](const GatewayRequest &request) {
                      const int page = request.params.value(QStringLiteral("page")).toInt();
                      Json list = Json::array();
                      const GatewayChannel *owner
                          = gatewayChannels().channel(request.params.value(QStringLiteral("id")));
                      for (const QString &id : owner->posts) {
                          const GatewayPost *post = gatewayChannels().post(id);
                          const QDateTime made = QDateTime::fromMSecsSinceEpoch(post->createDate);
                          // A page holds the posts made exactly that many months back; for other
                          // months the reply is a successful, empty list.
                          if (monthsBetween(made, clock.now()) == page)
                              list.push_back(gatewayChannels().postJson(*post));
                      }
                      return GatewayReply::ok(list);
                  });
    QStringList twoYears;
    for (int i = 0; i < LoadPostPagesAction::kMaxEmptyMonths; ++i)
        twoYears << QString::number(i);
    QStringList untilTwoYearsAfter20;
    // Pages 0 to 20 lead to the post, and a full stretch of empty months follows it. With a limit
    // of 24 the last page is 44. Had the 20 empty months before the post counted, the run would
    // end sooner.
    for (int i = 0; i <= 20 + LoadPostPagesAction::kMaxEmptyMonths; ++i)
        untilTwoYearsAfter20 << QString::number(i);
    runPagingCases({
        { "the creation month is the oldest page",
          { 1 },
          {},
          2,
          { "0", "1", "2" },
          { "complete", "noMore" },
          1 },
        { "held from the creation month: nothing to ask", {}, 2, 2, {}, { "noMore" }, 1 },
        { "unknown creation: 24 empty months", {}, {}, {}, twoYears, { "noMore" }, 0 },
        { "the empty months count anew after a post",
          { 20 },
          {},
          {},
          untilTwoYearsAfter20,
          { "complete", "noMore" },
          1 },
    });
}

TEST_F(PostLoadingTest, AFailedPageEndsTheRun)
{
    serviceChannel(kChannel);
    servicePost(QStringLiteral("now"), kChannel, 0);
    servicePost(QStringLiteral("older"), kChannel, 2);
    // Page 1 fails, so the post two months back is never reached. The post from page 0 stays in
    // the state, and "failure" takes the place of "noMore".
    gateway.fail("GET", QStringLiteral("/api/server/channel/posts/C/1"), Fault::logical(40000));
    QStringList log;
    run(pages(channel(), &log));
    EXPECT_EQ(pagesAsked(), QStringList({ "0", "1" }));
    EXPECT_EQ(log, QStringList({ "complete", "failure" }));
    EXPECT_EQ(postIds(kChannel), QStringList { "now" });
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in LoadPostPagesAction")));
}

TEST_F(PostLoadingTest, EachPageAndEachMediaFileWrittenCallsOnComplete)
{
    serviceChannel(kChannel);
    for (const char *id : { "a", "b" }) {
        GatewayPost &post = servicePost(QString::fromLatin1(id), kChannel, 0);
        post.media
            = Json { { "f1", { { "id", "f1" }, { "name", "1.jpg" }, { "mediaType", "IMAGE" } } },
                     { "f2", { { "id", "f2" }, { "name", "2.jpg" }, { "mediaType", "IMAGE" } } } };
    }
    servicePost(QStringLiteral("plain"), kChannel, 1);
    QStringList log;
    run(pages(channel(), &log));
    // Newest first on the page; the fake loader writes every file at once.
    EXPECT_EQ(media->posts, QStringList({ "b", "a", "plain" }));
    // Pages 0 and 1 bring posts and give two calls; two posts with two files each give the other
    // four.
    EXPECT_EQ(log.count(QStringLiteral("complete")), 2 + 4);
    EXPECT_EQ(log.last(), QStringLiteral("noMore"));
}

TEST_F(PostLoadingTest, TwoLoadsOfOneChannelAtOnceAskOnceAndAddEachPostOnce)
{
    serviceChannel(kChannel);
    servicePost(QStringLiteral("p1"), kChannel, 0);
    servicePost(QStringLiteral("p2"), kChannel, 1);
    QStringList first;
    QStringList second;
    // Both loads are dispatched before either is waited for, so that the second finds the first
    // still running.
    Pending<void> one(store->dispatchFuture(pages(channel(), &first)));
    Pending<void> two(store->dispatchFuture(pages(channel(), &second)));
    ASSERT_TRUE(one.wait());
    ASSERT_TRUE(two.wait());
    EXPECT_EQ(pagesAsked(), QStringList({ "0", "1", "2" }));
    EXPECT_EQ(postIds(kChannel), QStringList({ "p1", "p2" }));
    EXPECT_EQ(first, QStringList({ "complete", "complete", "noMore" }));
    // The second caller hears how the run it joined ended, once.
    EXPECT_EQ(second, QStringList { "noMore" });
    // Once the first has ended, the channel loads again.
    QStringList third;
    // The state now reaches back to last month, so this run starts at page 2 and finds the end
    // there: one more request, four in all.
    run(pages(channel(), &third));
    EXPECT_EQ(pagesAsked().size(), 4);
    EXPECT_EQ(third, QStringList { "noMore" });
}

// The joining caller gets one call that tells the outcome, not one per page. Twenty posts on page
// 0 end the run with older months unread, so it hears "complete" instead of "noMore".
TEST_F(PostLoadingTest, ASecondLoadHearsHowTheRunItJoinedEnded)
{
    struct Case
    {
        const char *name;
        int postsThisMonth;
        bool failLastMonth;
        QStringList first;
        QStringList second;
    };
    const QList<Case> cases = {
        { "a page fails", 1, true, { "complete", "failure" }, { "failure" } },
        { "older posts may remain", 20, false, { "complete" }, { "complete" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own channel, J0 or J1, so no posts or failing route carry over from
        // one to the next.
        const QString id = QStringLiteral("J%1").arg(int(&c - cases.data()));
        serviceChannel(id);
        for (int i = 0; i < c.postsThisMonth; ++i)
            servicePost(id + QStringLiteral("-%1").arg(i), id, 0);
        if (c.failLastMonth)
            gateway.fail("GET",
                         QStringLiteral("/api/server/channel/posts/") + id + QStringLiteral("/1"),
                         Fault::logical(40000));
        gateway.clearLog();
        ChannelState state = channel();
        state.id = id;
        QStringList first;
        QStringList second;
        Pending<void> one(store->dispatchFuture(pages(state, &first)));
        Pending<void> two(store->dispatchFuture(pages(state, &second)));
        ASSERT_TRUE(one.wait());
        ASSERT_TRUE(two.wait());
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(postIds(id).size(), c.postsThisMonth);
        // Only the first run asked.
        EXPECT_EQ(requested("GET", QStringLiteral("channel/posts/") + id).size(),
                  c.failLastMonth ? 2 : 1);
    }
}

} // namespace
} // namespace vx::test
