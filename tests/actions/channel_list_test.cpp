/*
 * Runs the actions that load, refresh, page, reload and select channels, and the one that fetches
 * their avatars, against the fake service, the test's tables and the store. A test seeds those
 * places, runs an action and compares the channels slice, the rows and the logged requests with
 * what it expects. `setChannels` swaps the whole slice, so a test calls it before the run, and
 * loops over cases call it again to drop what the case before left. Avatar downloads may still be
 * going when `run` returns, so tests pump the event loop before they look at pictures.
 */
#include "channel_fixture.h"

#include "actions/channels/channel_list_actions.h"
#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "redux/reducers/channel_reducers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {
namespace {

// Sets just the fields the list tests compare; avatar id, category, posts count and the deleted
// mark keep their defaults until a test fills them in. With the default admin the channel belongs
// to somebody else.
ChannelState channelState(const QString &id, const QString &admin = kOther, int unread = 0)
{
    ChannelState channel;
    channel.id = id;
    channel.alias = id + QStringLiteral(" alias");
    channel.admin = admin;
    channel.unreadCount = unread;
    return channel;
}

// Keeps the order of the list, so comparing the result checks the order of the channels as well as
// their presence.
QStringList idsOf(const ChannelList &list)
{
    QStringList ids;
    for (const ChannelRef &channel : list)
        ids.append(channel->id);
    return ids;
}

class ChannelListTest : public ChannelActionTest
{
protected:
    // Reads the table anew on each call, so the row shows what the action has just written;
    // without a row of that id the result is empty.
    std::optional<ChannelDO> storedChannel(const QString &id)
    {
        for (const ChannelDO &row : storedChannels()) {
            if (row.id == id)
                return row;
        }
        return std::nullopt;
    }
    // Looks at the own channels alone. An unset mark counts as not deleted, and the ids come in
    // list order, so a caller that compares several of them sorts first.
    QStringList deletedInState() const
    {
        QStringList ids;
        for (const ChannelRef &channel : channels().my) {
            if (channel->isDeleted.value_or(false))
                ids.append(channel->id);
        }
        return ids;
    }
    // Sorted, so that expectations can be written alphabetically whatever order the table returns
    // its rows in.
    QStringList deletedRows()
    {
        QStringList ids;
        for (const ChannelDO &row : storedChannels()) {
            if (row.isDeleted)
                ids.append(row.id);
        }
        ids.sort();
        return ids;
    }
};

TEST_F(ChannelListTest, LocalChannelsAreReadOnlyIntoAnEmptySlice)
{
    storeChannel(QStringLiteral("S"), kOther);
    ChannelListState slice;
    // One temporary channel is enough for the slice not to count as empty: the stored row S must
    // stay out of the subscriptions, and the service must not be asked for the own channels
    // either.
    slice.temporary = toChannelList({ channelState(QStringLiteral("T")) });
    setChannels(slice);
    run(LoadLocalChannelsAction());
    EXPECT_TRUE(channels().subscriptions.isEmpty());
    EXPECT_TRUE(requested("GET", QStringLiteral("channel/my")).isEmpty());
}

TEST_F(ChannelListTest, StoredChannelsSplitByOwnerWithTheirUnreadCounts)
{
    storeChannel(QStringLiteral("mine"), kServerId, 1);
    // The posts count of 3 differs from the two UNREAD rows below on purpose: the expected unread
    // count of 2 can come from the post rows but not from this column.
    storeChannel(QStringLiteral("theirs"), kOther, 3);
    storePost(QStringLiteral("u1"), QStringLiteral("theirs"), PostStatus::UNREAD);
    storePost(QStringLiteral("u2"), QStringLiteral("theirs"), PostStatus::UNREAD);
    storePost(QStringLiteral("r"), QStringLiteral("theirs"), PostStatus::READ);
    storePost(QStringLiteral("m"), QStringLiteral("mine"), PostStatus::UNREAD);
    // The service knows the own channel under another alias than the stored row, so the alias
    // tells which of the two ended up in the state and in the table.
    GatewayChannel &mine = serviceChannel(QStringLiteral("mine"));
    mine.alias = QStringLiteral("Mine renamed");
    run(LoadLocalChannelsAction());
    ASSERT_EQ(idsOf(channels().my), QStringList { "mine" });
    ASSERT_EQ(idsOf(channels().subscriptions), QStringList { "theirs" });
    EXPECT_EQ(channels().subscriptions.first()->unreadCount, 2);
    // The service's answer replaces the own channel, but its unread posts stay counted.
    EXPECT_EQ(channels().my.first()->alias, QStringLiteral("Mine renamed"));
    EXPECT_EQ(channels().my.first()->unreadCount, 1);
    EXPECT_EQ(storedChannel(QStringLiteral("mine"))->alias, QStringLiteral("Mine renamed"));
    EXPECT_TRUE(deletedInState().isEmpty());
}

TEST_F(ChannelListTest, EveryOwnChannelTheServiceNoLongerListsIsMarkedDeleted)
{
    // `listed` holds the ids the service still returns, `storedDeleted` the rows marked before the
    // run, and `deleted` the marks expected afterwards, in the state as well as in the table.
    struct Case
    {
        const char *name;
        QStringList listed;
        QStringList storedDeleted;
        QStringList deleted;
    };
    const QList<Case> cases = {
        { "none listed: all of them", {}, {}, { "A", "B", "C" } },
        { "one listed: the others", { "B" }, {}, { "A", "C" } },
        { "all listed: none", { "A", "B", "C" }, {}, {} },
        { "one marked before: the others join it", {}, { "A" }, { "A", "B", "C" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the ids A, B and C, so the rows and the service's channels of the
        // previous case have to go first; otherwise a channel listed there would still be listed
        // here.
        await(ChannelDAO().deleteAll());
        for (const QString &id :
             { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }) {
            storeChannel(id, kServerId, 0, c.storedDeleted.contains(id));
            gatewayChannels().removeChannel(id);
        }
        // With "one listed", B returns to the service while A, B and C are all in the table, which
        // leaves A and C to be marked.
        for (const QString &id : c.listed)
            serviceChannel(id);
        // Stored channels are read only into an empty slice; with the channels of the previous
        // case still in it, the run would load nothing.
        setChannels(ChannelListState());
        run(LoadLocalChannelsAction());
        QStringList inState = deletedInState();
        inState.sort();
        EXPECT_EQ(inState, c.deleted);
        EXPECT_EQ(deletedRows(), c.deleted);
        // A second run with the same answer changes nothing.
        setChannels(ChannelListState());
        run(LoadLocalChannelsAction());
        EXPECT_EQ(deletedRows(), c.deleted);
    }
}

TEST_F(ChannelListTest, AFailedOwnChannelsRequestMarksNothing)
{
    storeChannel(QStringLiteral("A"), kServerId);
    // A failed request must not be taken for an empty answer: an empty one would mark A as
    // deleted, as the "none listed" case above shows.
    gateway.fail("GET", QStringLiteral("/api/server/channel/my"), Fault::logical(40000));
    run(LoadLocalChannelsAction());
    EXPECT_EQ(idsOf(channels().my), QStringList { "A" });
    EXPECT_TRUE(deletedInState().isEmpty());
    EXPECT_TRUE(deletedRows().isEmpty());
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in LoadLocalChannelsAction")));
}

TEST_F(ChannelListTest, RefreshWithoutChannelsCompletesAndAFailureDoesNot)
{
    QStringList log;
    // Builds a fresh action for each run. Both callbacks write to one log, so a missing, doubled
    // or wrong ending shows up in a single comparison.
    const auto refresh = [&log] {
        return RefreshLocalChannelsAction(
            { .onComplete = [&log] { log << QStringLiteral("complete"); },
              .onFailure =
                  [&log] {
                      log << QStringLiteral("failure");
                  } });
    };
    run(refresh());
    EXPECT_EQ(log, QStringList { "complete" });
    // With no channel in the slice there is nothing to ask about, so the action completes without
    // a request.
    EXPECT_TRUE(requested("GET", QStringLiteral("channel/list")).isEmpty());

    log.clear();
    ChannelListState slice;
    // One held subscription is enough to make the refresh ask the service, which is what lets the
    // injected fault take effect.
    slice.subscriptions = toChannelList({ channelState(QStringLiteral("S")) });
    setChannels(slice);
    gateway.fail("GET", QStringLiteral("/api/server/channel/list"), Fault::logical(40000));
    run(refresh());
    EXPECT_EQ(log, QStringList { "failure" });
}

TEST_F(ChannelListTest, RefreshTakesTheServiceFieldsAndKeepsTheLocalOnes)
{
    storeChannel(QStringLiteral("S"), kOther);
    storeChannel(QStringLiteral("M"), kServerId);
    GatewayChannel &followed = serviceChannel(QStringLiteral("S"), kOther);
    followed.alias = QStringLiteral("Renamed");
    followed.description = QStringLiteral("About");
    followed.avatarRefId = gateway.model().storeAvatar("avatar bytes");
    // Two subscribers on the service, so the refreshed channel has to report a `subscribersCount`
    // of 2.
    followed.subscribers = QStringList { kServerId, QStringLiteral("x") };
    serviceChannel(QStringLiteral("M"));
    ChannelListState slice;
    // The unread count of 3 and the category below exist just in the slice. The refresh must carry
    // them over while it replaces alias, description, avatar id and subscriber count.
    ChannelState s = channelState(QStringLiteral("S"), kOther, 3);
    s.category = QStringLiteral("local category");
    slice.subscriptions = toChannelList({ s });
    slice.my = toChannelList({ channelState(QStringLiteral("M"), kServerId) });
    setChannels(slice);
    int completed = 0;
    run(RefreshLocalChannelsAction({ .onComplete = [&completed] {
        ++completed;
    } }));
    EXPECT_EQ(completed, 1);
    // The followed channel and the own one are asked for together, in a single request.
    EXPECT_EQ(requested("GET", QStringLiteral("channel/list")).size(), 1);
    const ChannelRef refreshed = channels().subscriptions.first();
    EXPECT_EQ(refreshed->alias, QStringLiteral("Renamed"));
    EXPECT_EQ(refreshed->description, QStringLiteral("About"));
    EXPECT_EQ(refreshed->subscribersCount, 2);
    EXPECT_EQ(refreshed->avatarId, followed.avatarRefId);
    EXPECT_EQ(refreshed->unreadCount, 3);
    EXPECT_EQ(refreshed->category, QStringLiteral("local category"));
    // Still two rows: the refresh updates the stored channels and adds none.
    EXPECT_EQ(storedChannels().size(), 2u);
    for (const ChannelDO &row : storedChannels()) {
        if (row.id == QLatin1String("S")) {
            EXPECT_EQ(row.alias, QStringLiteral("Renamed"));
        }
    }
    // The new avatar is fetched into the cache and the state.
    ASSERT_TRUE(pumpUntil([&] { return channels().subscriptions.first()->avatar.has_value(); }));
    EXPECT_EQ(*channels().subscriptions.first()->avatar, QByteArray("avatar bytes"));
    EXPECT_TRUE(QFileInfo::exists(avatarsPath() + QLatin1Char('/') + *followed.avatarRefId
                                  + QStringLiteral(".jpg")));
}

TEST_F(ChannelListTest, TheCatalogueAsksForThePageAfterTheChannelsItHolds)
{
    // An empty `held` means that no catalogue was loaded at all, while 0 means one that was loaded
    // and had no channels.
    struct Case
    {
        const char *name;
        std::optional<int> held;
        int pageSize;
        const char *page;
    };
    // The page number is the count of held channels divided by the page size, rounded down: 40 /
    // 20 gives page 2, and 25 / 20 gives page 1, which is asked again because it was not full. A
    // page size of 0 has to lead to page 0 instead of a division.
    const QList<Case> cases = {
        { "no catalogue yet", std::nullopt, 0, "channel/page/0" },
        { "its first page came back empty", 0, 0, "channel/page/0" },
        { "two full pages", 40, 20, "channel/page/2" },
        { "a short last page is asked again", 25, 20, "channel/page/1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelListState slice;
        if (c.held) {
            QList<ChannelState> held;
            for (int i = 0; i < *c.held; ++i)
                held.append(channelState(QStringLiteral("c%1").arg(i)));
            slice.all = toChannelList(held);
        }
        slice.channelsPageSize = c.pageSize;
        setChannels(slice);
        // Each case expects exactly one page request, so those of the previous case must not be in
        // the log.
        gateway.clearLog();
        run(LoadChannelsPageAction());
        EXPECT_EQ(requested("GET", QStringLiteral("channel/page/")),
                  QStringList { QString::fromLatin1(c.page) });
    }
}

TEST_F(ChannelListTest, CataloguePagesReportTheirEnd)
{
    QStringList log;
    // All three endings write to the same log, so each run is seen to end in exactly one of them.
    const auto page = [&log] {
        return LoadChannelsPageAction({ .onComplete = [&log] { log << QStringLiteral("complete"); },
                                        .onFailure = [&log] { log << QStringLiteral("failure"); },
                                        .onNoMore =
                                            [&log] {
                                                log << QStringLiteral("noMore");
                                            } });
    };
    // An empty catalogue: no more, and the next call starts at the first page again.
    run(page());
    run(page());
    EXPECT_EQ(log, QStringList({ "noMore", "noMore" }));
    EXPECT_EQ(requested("GET", QStringLiteral("channel/page/")),
              QStringList({ "channel/page/0", "channel/page/0" }));
    // An empty answer still leaves a catalogue behind, one without channels, which is different
    // from none having been loaded.
    ASSERT_TRUE(channels().all);
    EXPECT_TRUE(channels().all->isEmpty());

    log.clear();
    // Five channels more than a page holds, so the second page is a short one. The numbers are
    // padded to two digits, so that the ids sort as text in the same order as by number.
    for (int i = 0; i < gateway::ChannelsModel::kPageSize + 5; ++i)
        serviceChannel(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), kOther);
    run(page());
    EXPECT_EQ(channels().channelsPageSize, gateway::ChannelsModel::kPageSize);
    // This page brings the last five channels. Being shorter than a full page it reports `noMore`
    // in place of `complete`, although it did add channels.
    run(page());
    EXPECT_EQ(log, QStringList({ "complete", "noMore" }));
    EXPECT_EQ(channels().all->size(), gateway::ChannelsModel::kPageSize + 5);

    log.clear();
    // The catalogue now holds one full page and five channels, which still divides to 1, so the
    // next call asks for page 1 again and meets this fault.
    gateway.fail("GET", QStringLiteral("/api/server/channel/page/1"), Fault::logical(40000));
    run(page());
    EXPECT_EQ(log, QStringList { "failure" });
}

TEST_F(ChannelListTest, CataloguePagesBringTheStoredReactions)
{
    // The reactions exist just as rows of the post table; the service's channel gets no posts. A
    // post that was merely read belongs in neither cache.
    storePost(QStringLiteral("liked"), QStringLiteral("S"), PostStatus::LIKED);
    storePost(QStringLiteral("disliked"), QStringLiteral("S"), PostStatus::DISLIKED);
    storePost(QStringLiteral("read"), QStringLiteral("S"), PostStatus::READ);
    serviceChannel(QStringLiteral("S"), kOther);
    run(LoadChannelsPageAction());
    EXPECT_EQ(channels().likesCache, QSet<QString> { QStringLiteral("liked") });
    EXPECT_EQ(channels().dislikesCache, QSet<QString> { QStringLiteral("disliked") });
}

TEST_F(ChannelListTest, ReloadReplacesTheCatalogueWithItsFirstPage)
{
    ChannelListState slice;
    // The service has no such channel, so it can disappear only if the reload replaces the old
    // catalogue; appending to it would keep the channel.
    slice.all = toChannelList({ channelState(QStringLiteral("gone")) });
    slice.channelsPageSize = 1;
    setChannels(slice);
    serviceChannel(QStringLiteral("A"), kOther);
    serviceChannel(QStringLiteral("B"), kOther).category = QStringLiteral("sport");
    int completed = 0;
    ChannelFilter sport;
    sport.category = QStringLiteral("sport");
    run(ReloadChannelsAction({ .filter = sport, .onComplete = [&completed] {
                                  ++completed;
                              } }));
    EXPECT_EQ(completed, 1);
    // "gone" is missing because the catalogue was replaced, and A because it does not match the
    // category filter.
    EXPECT_EQ(idsOf(*channels().all), QStringList { "B" });
    EXPECT_EQ(channels().channelsPageSize, 1);
}

TEST_F(ChannelListTest, AvatarsAreFetchedOnlyWhenMissingAndSafelyNamed)
{
    const QString stored = gateway.model().storeAvatar("stored");
    const QString missing = gateway.model().storeAvatar("missing");
    QDir().mkpath(avatarsPath());
    // Named as the avatar cache names its files, by the avatar id and ".jpg", so the action finds
    // this picture already present.
    QFile present(avatarsPath() + QLatin1Char('/') + stored + QStringLiteral(".jpg"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.write("on disk");
    present.close();
    // `fetched` is the expectation for the request and for the picture in the state alike: a file
    // that is already there causes neither.
    struct Case
    {
        const char *name;
        std::optional<QString> avatarId;
        bool fetched;
    };
    const QList<Case> cases = {
        { "no avatar id", std::nullopt, false },
        { "an empty avatar id", QString(), false },
        { "the file is there", stored, false },
        { "the file is missing", missing, true },
        { "an id that is no file name", QStringLiteral("../escape"), false },
        { "an id with a separator", QStringLiteral("a/b"), false },
    };
    QList<ChannelState> given;
    // The index gives both the channel's id and its place in the subscriptions, so the checks
    // below can find the channel of a case by its number.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        ChannelState channel = channelState(QStringLiteral("c%1").arg(i));
        channel.avatarId = cases[i].avatarId;
        given.append(channel);
    }
    ChannelListState slice;
    slice.subscriptions = toChannelList(given);
    setChannels(slice);
    run(UpdateChannelsAvatarsAction({ .channels = given }));
    QStringList ids;
    for (const ChannelState &channel : given)
        ids.append(channel.id);
    // Checking that something was not requested means little while downloads are still running, so
    // all of them have to end first.
    ASSERT_TRUE(waitForDownloads(ids));
    const QStringList asked = requested("GET", QStringLiteral("user/avatar/"));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Without an avatar id there is no path to look for; the first condition also keeps the
        // second from reading an empty optional.
        const bool wasAsked = cases[i].avatarId
            && asked.contains(QStringLiteral("user/avatar/") + *cases[i].avatarId);
        EXPECT_EQ(wasAsked, cases[i].fetched);
        EXPECT_EQ(channels().subscriptions.at(i)->avatar.has_value(), cases[i].fetched);
    }
    // The total catches requests under an altered path, which the comparison by exact path above
    // would miss.
    EXPECT_EQ(asked.size(), 1);
    // The "../escape" id would lead out of the avatars directory if it were used as a file name;
    // this is where its file would end up.
    EXPECT_FALSE(
        QFileInfo::exists(context->systemPaths().cachePath + QStringLiteral("/images/escape.jpg")));
    EXPECT_EQ(*channels().subscriptions.at(3)->avatar, QByteArray("missing"));
}

TEST_F(ChannelListTest, ACatalogueAvatarLeavesTheSubscriptionsCountsAlone)
{
    GatewayChannel &followed = serviceChannel(QStringLiteral("S"), kOther);
    followed.avatarRefId = gateway.model().storeAvatar("picture");
    ChannelListState slice;
    // The same channel is in the subscriptions with 4 unread posts and comes in again with the
    // catalogue page. The fetched picture must reach both entries without the catalogue's copy
    // replacing the subscribed one and its count.
    ChannelState subscribed = channelState(QStringLiteral("S"), kOther, 4);
    subscribed.avatarId = followed.avatarRefId;
    slice.subscriptions = toChannelList({ subscribed });
    setChannels(slice);
    run(LoadChannelsPageAction());
    ASSERT_TRUE(waitForDownloads({ QStringLiteral("S") }));
    ASSERT_TRUE(pumpUntil([&] { return channels().subscriptions.first()->avatar.has_value(); }));
    EXPECT_EQ(channels().subscriptions.first()->unreadCount, 4);
    EXPECT_EQ(*channels().all->first()->avatar, QByteArray("picture"));
}

TEST_F(ChannelListTest, SelectingAChannelLoadsItsPostsWhenNoneAreHeld)
{
    // `held` puts a post into the slice and `stored` a row into the table; `posts` and `asksPages`
    // say what the selection should show and whether it should ask the service.
    struct Case
    {
        const char *name;
        bool subscribed;
        qint64 postsCount;
        bool held;
        bool stored;
        QStringList posts;
        bool asksPages;
    };
    // The table is used only for a followed channel with a posts count above 0 and a stored row.
    // In the third and fourth case a row exists but is passed over, since the count is 0 or the
    // channel is not followed.
    const QList<Case> cases = {
        { "followed with posts: from the table", true, 1, false, true, { "row" }, false },
        { "followed, none stored: from the service", true, 1, false, false, {}, true },
        { "followed without posts: from the service", true, 0, false, true, {}, true },
        { "from the catalogue: from the service", false, 1, false, true, {}, true },
        { "posts held: nothing loads", true, 1, true, true, { "held" }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The position of the case in the list gives each one its own channel, C_0 to C_4, so
        // posts and requests of different cases do not mix.
        const QString id = QStringLiteral("C_%1").arg(int(&c - cases.data()));
        serviceChannel(id, kOther);
        if (c.stored)
            storePost(QStringLiteral("row"), id, PostStatus::READ);
        ChannelState channel = channelState(id);
        channel.postsCount = c.postsCount;
        ChannelListState slice;
        if (c.subscribed)
            slice.subscriptions = toChannelList({ channel });
        else
            slice.all = toChannelList({ channel });
        if (c.held) {
            PostState post;
            post.id = QStringLiteral("held");
            post.channelId = id;
            slice.posts.append({ id, PostList { PostRef(post) } });
        }
        setChannels(slice);
        gateway.clearLog();
        // The counter runs on through all cases, so the check below compares it with its value
        // before this selection.
        const int opened = screens->feedsOpened;
        run(SelectChannelAction({ .channel = channel }));
        // Loading the table leaves an entry at once: wait for the page that follows it.
        if (c.asksPages)
            EXPECT_TRUE(pumpUntil([&] {
                return channels().postsOf(id) != nullptr
                    && !requested("GET", QStringLiteral("channel/posts/")).isEmpty();
            }));
        else
            pumpFor(std::chrono::milliseconds(30));
        EXPECT_EQ(!requested("GET", QStringLiteral("channel/posts/")).isEmpty(), c.asksPages);
        // The service has no posts for these channels, so the cases that ask it end with an empty
        // list, which also shows that the stored row was not used.
        EXPECT_EQ(postIds(id), c.posts);
        ASSERT_TRUE(channels().selectedChannel);
        EXPECT_EQ((*channels().selectedChannel)->id, id);
        EXPECT_EQ(screens->feedsOpened, opened + 1);
        // The row has the same id in every case that stores it, so it is removed before the next
        // case stores it for another channel.
        await(PostDAO().remove(QStringLiteral("row")));
    }
}

} // namespace
} // namespace vx::test
