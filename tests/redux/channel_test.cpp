/*
 * Tests the channel slice of the application state and the reducers that change it. Helpers build
 * channels and posts with just the fields a test needs, and flatten lists to ids for comparison.
 * Reducer tests are tables: a row prepares the slice of an initial state, dispatches into the
 * store, says whether a change is expected and inspects the result. The same channel can sit in
 * several lists and in the selection at once, so many rows check which of these entries a reducer
 * reaches and which it leaves alone.
 */
#include "redux/reducers/channel_reducers.h"
#include "redux_fixture.h"

namespace vx {
namespace {

// An empty alias falls back to the id, so channels with different ids also differ in alias unless
// a test asks otherwise.
ChannelState channel(const QString &id, qint64 posts = 0, int unread = 0, const QString &alias = {})
{
    ChannelState c;
    c.id = id;
    c.alias = alias.isEmpty() ? id : alias;
    c.postsCount = posts;
    c.unreadCount = unread;
    return c;
}

PostState post(const QString &id, const QString &channelId)
{
    PostState p;
    p.id = id;
    p.channelId = channelId;
    return p;
}

QStringList idsOf(const ChannelList &list)
{
    QStringList ids;
    for (const ChannelRef &c : list)
        ids.append(c->id);
    return ids;
}

// Gives an empty list both for a feed that is not loaded and for one loaded without posts. Where
// the difference matters, a test must also compare postsOf() with nullptr.
QStringList postIds(const ChannelListState &slice, const QString &channelId)
{
    QStringList ids;
    if (const PostList *posts = slice.postsOf(channelId)) {
        for (const PostRef &p : *posts)
            ids.append(p->id);
    }
    return ids;
}

// Wraps the channels in order and keeps duplicates. The same id in two lists gives two entries
// that can hold different counts.
ChannelList refs(std::initializer_list<ChannelState> channels)
{
    ChannelList list;
    for (const ChannelState &c : channels)
        list.append(ChannelRef(c));
    return list;
}

TEST(ChannelListStateTest, ListsAndLookups)
{
    ChannelListState slice = ChannelListState::initialState();
    // The catalogue is optional and starts unset, which is not the same as an empty list; the
    // slice counts as empty in that state.
    EXPECT_FALSE(slice.all);
    EXPECT_TRUE(slice.isEmpty());
    slice.subscriptions = refs({ channel("a", 1), channel("b") });
    slice.my = refs({ channel("a", 2) });
    slice.temporary = refs({ channel("t") });
    // Subscriptions come first, then own channels, then temporary ones. Duplicates stay, so a
    // appears twice.
    EXPECT_EQ(idsOf(slice.allChannels()), QStringList({ "a", "b", "a", "t" }));
    // The first match in that order wins: the subscribed a with 1 post, not the own a with 2.
    EXPECT_EQ((*slice.findById(QStringLiteral("a")))->postsCount, 1);

    ChannelListState copy = slice;
    // t is held in temporary alone, and the copy still compares equal afterwards, so replacing
    // such a channel counts as no change.
    copy.replaceChannel(ChannelRef(channel("t", 9)));
    EXPECT_EQ(copy, slice);
    copy.all = refs({ channel("a") });
    // Removal takes a out of the subscriptions and the own channels, but the catalogue keeps it.
    copy.removeChannels({ QStringLiteral("a") });
    EXPECT_EQ(idsOf(*copy.all), QStringList { "a" });
    EXPECT_EQ(idsOf(copy.subscriptions), QStringList { "b" });
    EXPECT_TRUE(copy.my.isEmpty());

    const ChannelState fromServer
        = ChannelState::fromResponse(QStringLiteral("id1"), QStringLiteral("News"), {}, {},
                                     std::nullopt, ChannelType::COMMON, {}, {}, {}, 3);
    // No argument above names a language, so en is the default.
    EXPECT_EQ(fromServer.languageCode, QStringLiteral("en"));
    // The two responses share id1 but not the name, and the colour is the same: it must not depend
    // on the name.
    EXPECT_EQ(
        fromServer.color,
        ChannelState::fromResponse(QStringLiteral("id1"), {}, {}, {}, {}, {}, {}, {}, {}, 0).color);
}

TEST(PostStateTest, FromResponseWithoutCountsOrMedia)
{
    const PostState post = PostState::fromResponse(QStringLiteral("p"), QStringLiteral("c"), {}, {},
                                                   5, std::nullopt, std::nullopt, {}, 2, {});
    // Counts that the response leaves out become 0, while the 2 likes it does give are kept.
    EXPECT_EQ(post.viewsCount, 0);
    EXPECT_EQ(post.likesCount, 2);
    EXPECT_EQ(post.dislikesCount, 0);
    // The media pointer can be dereferenced even when the response has no media: it leads to an
    // empty list and is not null.
    EXPECT_TRUE(post.media->isEmpty());
    EXPECT_EQ(post.localStatus, PostStatus::UNREAD);
    EXPECT_EQ(post.type, PostType::PUBLISHED);
}

// One row of a reducer table. prepare and check may be left empty, but act is passed on without a
// test and must be set.
struct ChannelReducerCase
{
    const char *name;
    std::function<void(ChannelListState &)> prepare;
    std::function<void(AppStore &)> act;
    // Whether act is expected to change the state; handed to expectChange, so a reducer that
    // reports a change for nothing fails its row.
    bool changes;
    std::function<void(const ChannelListState &)> check;
};

class ChannelReducersTest : public test::StoreFixture
{
protected:
    void runCases(const QList<ChannelReducerCase> &cases)
    {
        for (const ChannelReducerCase &c : cases) {
            SCOPED_TRACE(c.name);
            // Built anew for each row, so rows do not depend on their order.
            AppState state = AppState::initialState();
            if (c.prepare)
                c.prepare(state.channelList);
            // The state is moved into the call, so the check after it has to read the slice back
            // from the store.
            expectChange(std::move(state), c.act, c.changes);
            if (c.check)
                c.check(store.state().channelList);
        }
    }
};

// Ids run from the first argument upwards: page(20, 7) gives "20" to "26", which follows page(0,
// 20) without overlap.
QList<ChannelState> page(int from, int count)
{
    QList<ChannelState> channels;
    for (int i = from; i < from + count; ++i)
        channels.append(channel(QString::number(i)));
    return channels;
}

TEST_F(ChannelReducersTest, ChannelLists)
{
    // Shared start for several rows: A stands before C, and C has 1 post, so a move and a
    // replacement can both be seen.
    auto subsAC = [](ChannelListState &s) {
        s.subscriptions = refs({ channel("A"), channel("C", 1) });
    };
    runCases({
        { "catalogue pages",
          {},
          [](AppStore &s) {
              s.dispatch(AddAllChannelReducer({ .channels = page(0, 20) }), false);
              QList<ChannelState> second = page(20, 7);
              // Repeats an id of the first page with another count. 20 and 7 new channels give 27
              // entries, and the present "3" keeps its 0 posts instead of taking 99.
              second.append(channel("3", 99));
              s.dispatch(AddAllChannelReducer({ .channels = second }));
          },
          true,
          [](const ChannelListState &l) {
              // The page size stays at the first page's 20 although the second page holds 8
              // channels.
              EXPECT_EQ(l.channelsPageSize, 20);
              EXPECT_EQ(l.all->size(), 27);
              EXPECT_EQ(l.all->at(3)->postsCount, 0);
          } },
        { "subscriptions: given first", subsAC,
          [](AppStore &s) {
              s.dispatch(AddSubscriptionsChannelReducer({ .channels = { channel("C", 5) } }));
          },
          true,
          [](const ChannelListState &l) {
              // C was second with 1 post. The given entry moves to the front and replaces the old
              // one, so its count becomes 5.
              EXPECT_EQ(idsOf(l.subscriptions), QStringList({ "C", "A" }));
              EXPECT_EQ(l.subscriptions.first()->postsCount, 5);
          } },
        { "temporary: present ones stay",
          [](ChannelListState &s) {
              s.temporary = refs({ channel("A"), channel("C", 1) });
          },
          [](AppStore &s) {
              s.dispatch(AddTemporaryChannelReducer({ .channels = { channel("C", 5) } }));
          },
          true,
          [](const ChannelListState &l) {
              // The opposite of subscriptions: an entry already present keeps both its place and
              // its data, so C stays second with 1 post.
              EXPECT_EQ(idsOf(l.temporary), QStringList({ "A", "C" }));
              EXPECT_EQ(l.temporary.at(1)->postsCount, 1);
          } },
        { "empty subscriptions change nothing",
          subsAC,
          [](AppStore &s) { s.dispatch(AddSubscriptionsChannelReducer({ .channels = {} })); },
          false,
          {} },
        { "lift up a subscription", subsAC,
          [](AppStore &s) { s.dispatch(LiftUpChannelReducer({ .id = QStringLiteral("C") })); },
          true,
          [](const ChannelListState &l) {
              // Lifting reorders and does not add. In the next row M is in the own channels alone,
              // and the same reducer must leave the state as it is.
              EXPECT_EQ(idsOf(l.subscriptions), QStringList({ "C", "A" }));
          } },
        { "lift up an own channel only",
          [](ChannelListState &s) { s.my = refs({ channel("M") }); },
          [](AppStore &s) { s.dispatch(LiftUpChannelReducer({ .id = QStringLiteral("M") })); },
          false,
          {} },
        { "updates reach the lists and the selection, also without selection", subsAC,
          [](AppStore &s) {
              // Runs while nothing is selected, so the reducer has to cope with an unset
              // selection. The last update, to 8, must then reach the listed entry and the
              // selected one.
              s.dispatch(UpdateChannelsReducer({ .channels = { channel("C", 7) } }), false);
              s.dispatch(SelectChannelReducer({ .channel = channel("C", 7) }), false);
              s.dispatch(UpdateChannelsReducer({ .channels = { channel("C", 8) } }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(l.subscriptions.at(1)->postsCount, 8);
              EXPECT_EQ((*l.selectedChannel)->postsCount, 8);
          } },
        { "unread of a listed channel, never below 0",
          [](ChannelListState &s) { s.subscriptions = refs({ channel("A", 0, 0) }); },
          [](AppStore &s) {
              // Starts at 0. With the lower limit, the decrement stays at 0 and the increment
              // gives 1; without it the result would be -1 + 1 = 0, so the final 1 proves the
              // limit.
              s.dispatch(DecrementChannelUnreadCountReducer({ .id = QStringLiteral("A") }), false);
              s.dispatch(IncrementChannelUnreadCountReducer({ .id = QStringLiteral("A") }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(l.subscriptions.first()->unreadCount, 1);
          } },
        { "unread of an unknown channel",
          subsAC,
          [](AppStore &s) {
              s.dispatch(IncrementChannelUnreadCountReducer({ .id = QStringLiteral("Z") }));
          },
          false,
          {} },
        { "the open feed at 0 stays at 0",
          [](ChannelListState &s) { s.selectedChannel = ChannelRef(channel("A")); },
          [](AppStore &s) { s.dispatch(IncrementSelectedChannelUnreadCountReducer()); },
          false,
          {} },
        { "the open feed counts down",
          [](ChannelListState &s) { s.selectedChannel = ChannelRef(channel("A", 0, 2)); },
          [](AppStore &s) { s.dispatch(DecrementSelectedChannelUnreadCountReducer()); }, true,
          [](const ChannelListState &l) {
              // Counts from 2 down to 1. In the row before, a selected channel at 0 stays at 0
              // even on an increment, unlike the increment by id, which takes a listed channel
              // from 0 to 1.
              EXPECT_EQ((*l.selectedChannel)->unreadCount, 1);
          } },
        { "a fetched avatar reaches every entry of its channel and nothing else of them",
          [](ChannelListState &s) {
              ChannelState c = channel("C", 2, 4);
              c.avatarId = QStringLiteral("new");
              s.subscriptions = refs({ c });
              // The catalogue is built with a plain C and then gets the prepared one in its place,
              // because an entry needs the matching avatarId to receive the picture. D has no such
              // id and must stay without one.
              s.all = refs({ channel("C"), channel("D") });
              (*s.all)[0] = ChannelRef(c);
              s.selectedChannel = ChannelRef(c);
          },
          [](AppStore &s) {
              s.dispatch(SetChannelAvatarReducer({ .id = QStringLiteral("C"),
                                                   .avatarId = QStringLiteral("new"),
                                                   .avatar = QByteArray("jpeg") }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(l.subscriptions.first()->avatar, QByteArray("jpeg"));
              // The counts must survive: the reducer may set the avatar on the existing entry but
              // not replace it with a bare channel.
              EXPECT_EQ(l.subscriptions.first()->unreadCount, 4);
              EXPECT_EQ(l.all->first()->avatar, QByteArray("jpeg"));
              EXPECT_FALSE(l.all->at(1)->avatar);
              EXPECT_EQ((*l.selectedChannel)->avatar, QByteArray("jpeg"));
          } },
        { "an avatar fetched for an id the channel no longer has changes nothing",
          [](ChannelListState &s) {
              ChannelState c = channel("C");
              c.avatarId = QStringLiteral("new");
              s.subscriptions = refs({ c });
          },
          [](AppStore &s) {
              // The channel now has the avatar id "new", so a picture that arrives late for "old"
              // is dropped and does not overwrite anything.
              s.dispatch(SetChannelAvatarReducer({ .id = QStringLiteral("C"),
                                                   .avatarId = QStringLiteral("old"),
                                                   .avatar = QByteArray("jpeg") }));
          },
          false,
          {} },
    });
}

TEST_F(ChannelReducersTest, PostsAndReactions)
{
    // F is followed, has 3 posts and no loaded feed. M is an own channel whose count is 0 although
    // one post is loaded, which lets a deletion test the lower limit.
    auto own = [](ChannelListState &s) {
        s.subscriptions = refs({ channel("F", 3) });
        s.my = refs({ channel("M", 0) });
        s.posts = { { QStringLiteral("M"), { PostRef(post("p1", "M")) } } };
    };
    runCases({
        { "a new post in a feed never opened", own,
          [](AppStore &s) {
              s.dispatch(NewPostReducer({ .channel = channel("F", 3), .post = post("n", "F") }));
          },
          true,
          [](const ChannelListState &l) {
              // The count goes from 3 to 4, but no feed entry appears. An entry holding just the
              // new post would make the feed look loaded.
              EXPECT_EQ(l.subscriptions.first()->postsCount, 4);
              EXPECT_EQ(l.postsOf(QStringLiteral("F")), nullptr);
          } },
        { "a new post goes to the front of a loaded feed", own,
          [](AppStore &s) {
              s.dispatch(NewPostReducer({ .channel = channel("M", 0), .post = post("n", "M") }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(postIds(l, "M"), QStringList({ "n", "p1" }));
          } },
        { "deleting in a followed channel keeps its count", own,
          [](AppStore &s) { s.dispatch(DeletePostReducer({ .post = post("x", "F") })); }, true,
          [](const ChannelListState &l) {
              // The count of a followed channel is left at 3. Unlike a new post, a deletion does
              // leave an empty feed entry behind, which the nullptr comparison shows and postIds()
              // cannot.
              EXPECT_EQ(l.subscriptions.first()->postsCount, 3);
              EXPECT_EQ(postIds(l, "F"), QStringList());
              EXPECT_NE(l.postsOf(QStringLiteral("F")), nullptr);
          } },
        { "deleting in an own channel at 0 stays at 0", own,
          [](AppStore &s) { s.dispatch(DeletePostReducer({ .post = post("p1", "M") })); }, true,
          [](const ChannelListState &l) {
              // p1 leaves the feed, but the count stops at 0 instead of going to -1.
              EXPECT_EQ(l.my.first()->postsCount, 0);
              EXPECT_EQ(postIds(l, "M"), QStringList());
          } },
        { "added posts replace present ones", own,
          [](AppStore &s) {
              // Same id as the loaded post but with 5 likes, and given after p2. The result still
              // begins with p1, now with the new likes, and p2 follows.
              PostState newer = post("p1", "M");
              newer.likesCount = 5;
              s.dispatch(AddPostsReducer({ .channelId = QStringLiteral("M"),
                                           .posts = QList<PostState> { post("p2", "M"), newer } }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(postIds(l, "M"), QStringList({ "p1", "p2" }));
              EXPECT_EQ(l.postsOf(QStringLiteral("M"))->first()->likesCount, 5);
          } },
        { "an empty list still creates the entry", own,
          [](AppStore &s) {
              s.dispatch(AddPostsReducer(
                  { .channelId = QStringLiteral("F"), .posts = QList<PostState>() }));
          },
          true,
          [](const ChannelListState &l) {
              // The entry exists although it has no posts, so a feed that was fetched and found
              // empty can be told from one that was not.
              EXPECT_NE(l.postsOf(QStringLiteral("F")), nullptr);
          } },
        { "updates skip posts of feeds not loaded", own,
          [](AppStore &s) {
              PostState newer = post("p1", "M");
              newer.viewsCount = 9;
              // q belongs to a feed that is not loaded, so it is skipped and creates no entry. p1
              // in the same call is still updated.
              s.dispatch(UpdatePostsReducer({ .posts = { post("q", "F"), newer } }));
          },
          true,
          [](const ChannelListState &l) {
              EXPECT_EQ(l.postsOf(QStringLiteral("M"))->first()->viewsCount, 9);
              EXPECT_EQ(l.postsOf(QStringLiteral("F")), nullptr);
          } },
        { "a like becomes a dislike",
          [](ChannelListState &s) { s.likesCache = { QStringLiteral("p") }; },
          [](AppStore &s) {
              s.dispatch(ToggleReactionCacheReducer(
                  { .postId = QStringLiteral("p"), .liked = false, .disliked = true }));
          },
          true,
          [](const ChannelListState &l) {
              // p must leave one set as it enters the other, so that a post does not count as
              // liked and disliked at once.
              EXPECT_TRUE(l.likesCache.isEmpty());
              EXPECT_EQ(l.dislikesCache, QSet<QString> { QStringLiteral("p") });
          } },
    });
}

} // namespace
} // namespace vx
