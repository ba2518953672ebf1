/*
 * Publishes, deletes, views, refreshes and reacts to channel posts, and checks that the service,
 * the tables and the store's state agree afterwards. The helpers prepare a channel on those sides,
 * either as the account's own or as somebody else's, and a test then runs an action and reads the
 * sides back. Much of it is about counters that have to move together: the posts and unread counts
 * of a channel, the unread count of the channels' entry in the contact list, and the likes,
 * dislikes and views of a post. Whether a channel is owned, subscribed to or merely in the
 * catalogue decides which of them may change.
 */
#include "channel_fixture.h"

#include "actions/channels/channel_values.h"
#include "actions/channels/post_actions.h"
#include "db/dao/contact_dao.h"
#include "l10n/text_lookup.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QFile>

namespace vx::test {
namespace {

// Offers two starting points: ownChannel() for publishing and deleting, and followedWithPosts()
// for reading and reacting. held() and storedStatus() read a post back from the state and from the
// table.
class PostActionsTest : public ChannelActionTest
{
protected:
    // An own channel, stored, in the state with its (empty) feed loaded, and selected.
    ChannelState ownChannel(const QString &id, qint64 postsCount = 0)
    {
        serviceChannel(id);
        // postsCount is only a number for the row and the state, and no posts are created for it.
        // A test can start at 4 with an empty feed and expect 5 after publishing.
        storeChannel(id, kServerId, postsCount);
        ChannelState channel;
        channel.id = id;
        channel.alias = id + QStringLiteral(" alias");
        channel.admin = kServerId;
        channel.postsCount = postsCount;
        store->dispatch(AddMyChannelReducer({ .channels = { channel } }));
        store->dispatch(AddPostsReducer({ .channelId = id, .posts = QList<PostState>() }));
        return channel;
    }
    // ownChannel() dispatches no selection, so the publishing tests call this themselves.
    // CreatePostAction is given no channel and publishes to the selected one.
    void select(const ChannelState &channel)
    {
        store->dispatch(SelectChannelReducer({ .channel = channel }));
    }
    // A channel the account follows, with posts (on the service, stored and held) of the given
    // statuses, named <id>-0, <id>-1, ...
    QList<PostState> followedWithPosts(const QString &id, const QList<PostStatus> &statuses,
                                       int unread, bool subscribed = true)
    {
        // A reference into the gateway's model, so the subscriber added below is known to the
        // service and not only to this client.
        GatewayChannel &channel = serviceChannel(id, kOther);
        if (subscribed)
            channel.subscribers.append(kServerId);
        ChannelState state;
        state.id = id;
        state.admin = kOther;
        // Independent of how many statuses are UNREAD. Tests use this to let the count and the
        // posts disagree, for example two unread posts with a count of 1.
        state.unreadCount = unread;
        // The list the channel is put in makes the difference between a subscription and a mere
        // catalogue entry; its posts are set up the same way in both cases.
        if (subscribed)
            store->dispatch(AddSubscriptionsChannelReducer({ .channels = { state } }));
        else
            store->dispatch(AddAllChannelReducer({ .channels = { state } }));
        QList<PostState> posts;
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            const QString postId = id + QStringLiteral("-%1").arg(i);
            GatewayPost &onService = servicePost(postId, id, 0);
            // The account's own reaction has to be in the service's sets as well, or taking it
            // back later would find nothing to remove.
            if (statuses[i] == PostStatus::LIKED)
                onService.likes.insert(kServerId);
            if (statuses[i] == PostStatus::DISLIKED)
                onService.dislikes.insert(kServerId);
            storePost(postId, id, statuses[i], 1'000 + i);
            PostState post;
            post.id = postId;
            post.channelId = id;
            post.localStatus = statuses[i];
            // Counted from the service's sets, so both sides start out equal: a LIKED post has 1
            // like and 0 dislikes. The stored row gets the status but not these counts.
            post.likesCount = onService.likes.size();
            post.dislikesCount = onService.dislikes.size();
            posts.append(post);
        }
        store->dispatch(AddPostsReducer({ .channelId = id, .posts = posts }));
        return posts;
    }
    PostState held(const QString &channelId, const QString &postId) const
    {
        const std::optional<PostRef> post = heldPost(channels(), channelId, postId);
        // GoogleTest's ASSERT macros work only in functions returning void. This one records the
        // failure and hands back a default post, so the calling test goes on and its later checks
        // may fail as well.
        if (!post) {
            ADD_FAILURE() << "no post " << postId.toStdString();
            return {};
        }
        // The first dereference opens the optional, the second follows the reference to the post.
        return **post;
    }
    // The table keeps the status by its name. A missing row reads as UNREAD too, so a test that
    // needs to know whether the row exists has to ask storedPost().
    PostStatus storedStatus(const QString &postId)
    {
        const std::optional<PostDO> row = storedPost(postId);
        return row ? enumFromName<PostStatus>(QStringView(*row->localStatus)).value()
                   : PostStatus::UNREAD;
    }
};

TEST_F(PostActionsTest, WithoutAConnectionNothingIsSent)
{
    // A channel is selected first, so that the missing connection is the only thing in the way of
    // publishing.
    select(ownChannel(QStringLiteral("M")));
    setConnected(false);
    // A counter and not a flag, because the callback has to come exactly once.
    int failures = 0;
    run(CreatePostAction({ .header = QStringLiteral("H"),
                           .content = QStringLiteral("Text"),
                           .onFailure = [&failures] {
                               ++failures;
                           } }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(toasts, QStringList { l10n::text(l10n::Key::noConnection) });
    EXPECT_TRUE(requested("POST", QStringLiteral("channel/post")).isEmpty());
}

TEST_F(PostActionsTest, APublishedPostIsStoredShownAndLiftsTheChannelsEntry)
{
    // Adds the contact list's entry that stands for the channels; it is looked up near the end of
    // the test.
    addChannelsEntry(0);
    const ChannelState channel = ownChannel(QStringLiteral("M"), 4);
    select(channel);
    int failures = 0;
    run(CreatePostAction({ .header = QStringLiteral("Header"),
                           .content = QStringLiteral("Text"),
                           .onFailure = [&failures] {
                               ++failures;
                           } }));
    EXPECT_EQ(failures, 0);
    // The service chooses the id of the new post. The test takes it from there and then looks for
    // the same id in the state and in the table.
    const GatewayChannel *onService = gatewayChannels().channel(QStringLiteral("M"));
    ASSERT_EQ(onService->posts.size(), 1);
    const GatewayPost *sent = gatewayChannels().post(onService->posts.first());
    EXPECT_EQ(sent->metadata, Json({ { "client-version", "3.2.1" } }));
    EXPECT_EQ(postIds(QStringLiteral("M")), QStringList { sent->id });
    // The author's own post is READ from the start, so it never adds to an unread count.
    EXPECT_EQ(held(QStringLiteral("M"), sent->id).localStatus, PostStatus::READ);
    // The channel's count lives in three places: the list of own channels, the selected channel
    // and the stored row. All three must go from 4 to 5.
    EXPECT_EQ(channels().my.first()->postsCount, 5);
    EXPECT_EQ((*channels().selectedChannel)->postsCount, 5);
    EXPECT_EQ(storedChannels().front().postsCount, 5);
    EXPECT_EQ(storedPost(sent->id)->localStatus, QStringLiteral("READ"));
    const auto entry = store->state().contactList.findById(
        QString::fromLatin1(ContactListState::kChannelMetaContact));
    // The activity time is what moves the entry up; its unread count is not involved.
    EXPECT_TRUE((*entry)->lastActivityTime.has_value());
    EXPECT_EQ(screens->editorsClosed, 1);
}

TEST_F(PostActionsTest, AMediaPostUploadsEachFileInOrderAndPublishesOnce)
{
    select(ownChannel(QStringLiteral("M")));
    QList<FileData> files;
    for (const char *name : { "one.jpg", "two.jpg", "three.png" })
        files.append(localFile(QString::fromLatin1(name), MediaType::IMAGE, QByteArray(name)));
    // Filled by the callback, one name per finished file, which makes the order of the uploads
    // visible.
    QStringList uploaded;
    int failures = 0;
    run(CreatePostAction(
        { .header = QStringLiteral("H"),
          .content = QStringLiteral("Pictures"),
          .files = files,
          .onFileUploaded = [&uploaded](const FileData &file) { uploaded.append(file.name); },
          .onFailure =
              [&failures] {
                  ++failures;
              } }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(uploaded, QStringList({ "one.jpg", "two.jpg", "three.png" }));
    EXPECT_EQ(requested("PUT", QStringLiteral("channel/post/media")).size(), 3);
    ASSERT_EQ(postIds(QStringLiteral("M")).size(), 1);
    const PostState post = held(QStringLiteral("M"), postIds(QStringLiteral("M")).first());
    // The post's media is keyed by the file's name without its ending: two.jpg is found under
    // "two".
    EXPECT_EQ(post.media->size(), 3);
    EXPECT_TRUE(post.media->contains(QStringLiteral("two")));
    // Three uploads still close the editor a single time, once the post is out.
    EXPECT_EQ(screens->editorsClosed, 1);
}

// Uploads go one after the other, and the first failure ends the whole post: later files are not
// tried, nothing is published and the editor stays open.
TEST_F(PostActionsTest, TheFirstFailedUploadEndsThePostOnce)
{
    struct Case
    {
        const char *name;
        bool serviceRefusesFirst;
        bool secondFileMissing;
        QStringList uploaded;
        int uploads;
    };
    // Both cases end with one PUT, for different reasons. In the first the service refuses that
    // request, so no file counts as uploaded. In the second one.jpg goes through, and two.jpg
    // fails while being read, before any request is made for it.
    const QList<Case> cases = {
        { "the service refuses the first file", true, false, {}, 1 },
        { "the second file cannot be read", false, true, { "one.jpg" }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The difference of addresses gives the case's index, hence the ids M0 and M1. It works
        // only because c is a reference into the list; a copy would have an unrelated address.
        const QString id = QStringLiteral("M%1").arg(int(&c - cases.data()));
        select(ownChannel(id));
        gateway.clearLog();
        QList<FileData> files;
        for (const char *name : { "one.jpg", "two.jpg", "three.jpg" })
            files.append(localFile(QString::fromLatin1(name), MediaType::IMAGE, "bytes"));
        // Removed only after localFile() has described it, so the action gets a valid looking
        // entry whose file is gone when it is read.
        if (c.secondFileMissing)
            QFile::remove(files[1].file);
        if (c.serviceRefusesFirst)
            gateway.fail("PUT", QStringLiteral("/api/server/channel/post/media"),
                         Fault::logical(40000));
        QStringList uploaded;
        int failures = 0;
        run(CreatePostAction(
            { .header = QStringLiteral("H"),
              .content = QStringLiteral("Text"),
              .files = files,
              .onFileUploaded = [&uploaded](const FileData &file) { uploaded.append(file.name); },
              .onFailure =
                  [&failures] {
                      ++failures;
                  } }));
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(uploaded, c.uploaded);
        EXPECT_EQ(requested("PUT", QStringLiteral("channel/post/media")).size(), c.uploads);
        // Holds in the second case too, where a file was already uploaded: an upload alone does
        // not make a post.
        EXPECT_TRUE(postIds(id).isEmpty());
        EXPECT_EQ(screens->editorsClosed, 0);
    }
}

// The channel is fixed when the action starts. Were it read again after the uploads, a user who
// switches channels meanwhile would publish to the wrong one.
TEST_F(PostActionsTest, APostStaysInTheChannelSelectedWhenItStarted)
{
    const ChannelState first = ownChannel(QStringLiteral("A"), 1);
    const ChannelState second = ownChannel(QStringLiteral("B"), 7);
    select(first);
    const QList<FileData> files { localFile(QStringLiteral("a.jpg"), MediaType::IMAGE, "a"),
                                  localFile(QStringLiteral("b.jpg"), MediaType::IMAGE, "b") };
    // Holds back the first upload for a second of the fixture's clock, which opens a gap for
    // changing the selection.
    gateway.fail("PUT", QStringLiteral("/api/server/channel/post/media"), Fault::delayed(1s));
    // Dispatched without waiting, as run() would return only after the post is finished. Pending
    // keeps the future so it can be awaited further down.
    Pending<void> creating(
        store->dispatchFuture(CreatePostAction({ .header = QStringLiteral("H"),
                                                 .content = QStringLiteral("Text"),
                                                 .files = files,
                                                 .onFailure = [] {
                                                     ADD_FAILURE();
                                                 } })));
    // Makes sure that the upload is really under way; selecting earlier could happen before the
    // action has read the selection.
    ASSERT_TRUE(pumpUntil([this] { return gateway.held() == 1; }));
    select(second);
    advance(1s);
    ASSERT_TRUE(creating.wait());
    ASSERT_EQ(postIds(QStringLiteral("A")).size(), 1);
    EXPECT_TRUE(postIds(QStringLiteral("B")).isEmpty());
    EXPECT_EQ(gatewayChannels().channel(QStringLiteral("A"))->posts.size(), 1);
    EXPECT_EQ(channels().my.at(indexOfChannel(channels().my, QStringLiteral("A")))->postsCount, 2);
    EXPECT_EQ(channels().my.at(indexOfChannel(channels().my, QStringLiteral("B")))->postsCount, 7);
    // The selected copy is now B. It must keep its 7, so the raised count may reach that copy only
    // if it is the post's own channel.
    EXPECT_EQ((*channels().selectedChannel)->id, QStringLiteral("B"));
    EXPECT_EQ((*channels().selectedChannel)->postsCount, 7);
    EXPECT_EQ(storedPost(postIds(QStringLiteral("A")).first())->channelId, QStringLiteral("A"));
}

TEST_F(PostActionsTest, ADeletedPostLeavesTheStateAndTheTableOnlyWhenTheServiceAgrees)
{
    const ChannelState channel = ownChannel(QStringLiteral("M"), 2);
    // Only "p" exists on the service. "unknown" is put in the table and the state alone, so the
    // service refuses to delete it.
    servicePost(QStringLiteral("p"), QStringLiteral("M"));
    storePost(QStringLiteral("p"), QStringLiteral("M"), PostStatus::READ);
    storePost(QStringLiteral("unknown"), QStringLiteral("M"), PostStatus::READ);
    for (const char *id : { "p", "unknown" }) {
        PostState post;
        post.id = QString::fromLatin1(id);
        post.channelId = QStringLiteral("M");
        store->dispatch(AddPostsReducer({ .channelId = post.channelId, .posts = QList { post } }));
    }
    for (const char *id : { "p", "unknown" })
        run(DeletePostAction({ .post = held(QStringLiteral("M"), QString::fromLatin1(id)) }));
    EXPECT_EQ(postIds(QStringLiteral("M")), QStringList { "unknown" });
    EXPECT_FALSE(storedPost(QStringLiteral("p")));
    EXPECT_TRUE(storedPost(QStringLiteral("unknown")));
    // Two deletions were asked for and one was granted, so the count goes from 2 to 1 and not to
    // 0.
    EXPECT_EQ(channels().my.first()->postsCount, 1);
    // The refused deletion surfaces as a logged error and leaves both local copies as they were.
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in DeletePostAction")));
}

TEST_F(PostActionsTest, AReactionSetsOrTakesBackAndClearsTheOtherOne)
{
    struct Case
    {
        const char *name;
        PostStatus before;
        PostStatus reaction;
        Json like;
        Json dislike;
        PostStatus after;
        qint64 likes;
        qint64 dislikes;
    };
    // Stands for a field missing from the request: value() returns the same null Json if the key
    // is not there. That keeps apart a reaction left alone (absent) and one taken back (false).
    const Json absent;
    // Pressing the reaction a post already has takes it back and ends in READ. Pressing the other
    // one switches both in a single request: a like on a disliked post sends like true and dislike
    // false, and the counts go from 0 and 1 to 1 and 0.
    const QList<Case> cases = {
        { "a like", PostStatus::READ, PostStatus::LIKED, true, absent, PostStatus::LIKED, 1, 0 },
        { "an unread post disliked", PostStatus::UNREAD, PostStatus::DISLIKED, absent, true,
          PostStatus::DISLIKED, 0, 1 },
        { "a like taken back", PostStatus::LIKED, PostStatus::LIKED, false, absent,
          PostStatus::READ, 0, 0 },
        { "a like on a disliked post", PostStatus::DISLIKED, PostStatus::LIKED, true, false,
          PostStatus::LIKED, 1, 0 },
        { "a dislike on a liked post", PostStatus::LIKED, PostStatus::DISLIKED, false, true,
          PostStatus::DISLIKED, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("S%1").arg(int(&c - cases.data()));
        const PostState post = followedWithPosts(id, { c.before }, 0).first();
        // Leaves only this case's reaction in the log, so that the count of 1 and first() refer to
        // it.
        gateway.clearLog();
        run(PostReactionAction({ .post = post, .reaction = c.reaction }));
        const QList<GatewayRequest> sent
            = gateway.requests("POST", QStringLiteral("/api/server/channel/post/reaction"));
        ASSERT_EQ(sent.size(), 1);
        const Json body = sent.first().json();
        EXPECT_EQ(body.value("like", Json()), c.like);
        EXPECT_EQ(body.value("dislike", Json()), c.dislike);
        const PostState now = held(id, post.id);
        EXPECT_EQ(now.localStatus, c.after);
        EXPECT_EQ(now.likesCount, c.likes);
        EXPECT_EQ(now.dislikesCount, c.dislikes);
        // The two caches follow the final status: a liked post is in one, a disliked post in the
        // other, and a post that is just READ in neither.
        EXPECT_EQ(channels().likesCache.contains(post.id), c.after == PostStatus::LIKED);
        EXPECT_EQ(channels().dislikesCache.contains(post.id), c.after == PostStatus::DISLIKED);
        EXPECT_EQ(storedStatus(post.id), c.after);
    }
}

TEST_F(PostActionsTest, AReactionOnAnUnreadPostCountsItRead)
{
    // The entry starts at 5 and the channel at 2. Reacting to the unread post reads it, so they
    // drop to 4 and 1.
    addChannelsEntry(5);
    const PostState post
        = followedWithPosts(QStringLiteral("S"), { PostStatus::UNREAD }, 2).first();
    run(PostReactionAction({ .post = post, .reaction = PostStatus::LIKED }));
    EXPECT_EQ(channels().subscriptions.first()->unreadCount, 1);
    EXPECT_EQ(channelsEntryUnread(), 4);
    // Taken back, and seen again: it was read already.
    const PostState liked = held(QStringLiteral("S"), post.id);
    // The like is taken back, which leaves the post READ and not UNREAD. Viewing it afterwards
    // must therefore not lower the counts a second time.
    run(PostReactionAction({ .post = liked, .reaction = PostStatus::LIKED }));
    run(ViewPostsAction({ .postsToUpdate = { held(QStringLiteral("S"), post.id) },
                          .channel = *channels().subscriptions.first() }));
    EXPECT_EQ(channels().subscriptions.first()->unreadCount, 1);
    EXPECT_EQ(channelsEntryUnread(), 4);
}

TEST_F(PostActionsTest, ALikePressedTwiceEndsRead)
{
    const PostState post = followedWithPosts(QStringLiteral("S"), { PostStatus::READ }, 0).first();
    run(PostReactionAction({ .post = post, .reaction = PostStatus::LIKED }));
    // The post is read from the state again, so that the second press carries the status LIKED and
    // is understood as taking the like back.
    run(PostReactionAction(
        { .post = held(QStringLiteral("S"), post.id), .reaction = PostStatus::LIKED }));
    QList<Json> likes;
    for (const GatewayRequest &request :
         gateway.requests("POST", QStringLiteral("/api/server/channel/post/reaction")))
        likes.append(request.json().value("like", Json()));
    // The order counts: the like is set first and withdrawn second, with one request for each
    // press.
    EXPECT_EQ(likes, QList<Json>({ true, false }));
    EXPECT_EQ(held(QStringLiteral("S"), post.id).localStatus, PostStatus::READ);
    EXPECT_TRUE(channels().likesCache.isEmpty());
}

// Reactions need a subscription. Neither a channel merely found in the catalogue nor the account's
// own channel has one, so both end in a message to the user.
TEST_F(PostActionsTest, AReactionOutsideTheSubscriptionsOnlySaysSo)
{
    struct Case
    {
        const char *name;
        bool own;
    };
    for (const Case &c :
         { Case { "a catalogue channel", false }, Case { "an own channel", true } }) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        gateway.clearLog();
        PostState post;
        if (c.own) {
            ownChannel(QStringLiteral("M"));
            post.id = QStringLiteral("mine");
            post.channelId = QStringLiteral("M");
            store->dispatch(
                AddPostsReducer({ .channelId = post.channelId, .posts = QList { post } }));
        } else {
            // The last argument leaves out the subscription on the service and in the state alike.
            post = followedWithPosts(QStringLiteral("C"), { PostStatus::READ }, 0, false).first();
        }
        run(PostReactionAction({ .post = post, .reaction = PostStatus::LIKED }));
        EXPECT_EQ(toasts, QStringList { l10n::text(l10n::Key::postReactionRestriction) });
        EXPECT_TRUE(requested("POST", QStringLiteral("channel/post/reaction")).isEmpty());
        // The refusal must come before any local change, or the state would show a reaction the
        // service never got.
        EXPECT_EQ(held(post.channelId, post.id).localStatus, post.localStatus);
    }
}

TEST_F(PostActionsTest, ViewingLowersTheCountsByThePostsThatWereUnread)
{
    struct Case
    {
        const char *name;
        QList<PostStatus> viewed;
        int unreadBefore;
        bool subscribed;
        int unreadAfter;
        int entryAfter;
    };
    // In the first case two unread posts meet a channel count of 1. The channel stops at 0, while
    // the entry drops by the full two, from 10 to 8. In the second only one of three posts was
    // unread, giving 3 to 2 and 10 to 9. Without a subscription both counts stay, even for an
    // unread post.
    const QList<Case> cases = {
        { "more unread posts than counted: 0, not below",
          { PostStatus::UNREAD, PostStatus::UNREAD },
          1,
          true,
          0,
          8 },
        { "read and liked posts do not count",
          { PostStatus::UNREAD, PostStatus::READ, PostStatus::LIKED },
          3,
          true,
          2,
          9 },
        { "nothing unread: the counts stay", { PostStatus::READ }, 2, true, 2, 10 },
        { "a catalogue channel: the counts stay", { PostStatus::UNREAD }, 2, false, 2, 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is removed and added again so that each case starts from 10 and not from what
        // the case before left.
        store->dispatch(DeleteContactsReducer(
            { .ids = { QString::fromLatin1(ContactListState::kChannelMetaContact) } }));
        addChannelsEntry(10);
        const QString id = QStringLiteral("S%1").arg(int(&c - cases.data()));
        const QList<PostState> posts
            = followedWithPosts(id, c.viewed, c.unreadBefore, c.subscribed);
        ChannelState channel = **channels().findById(id);
        QList<PostState> seen = posts;
        // A post listed twice is seen once.
        seen.append(posts.first());
        // The repeated post must not be counted twice: in the first case that would take the entry
        // down to 7.
        run(ViewPostsAction({ .postsToUpdate = seen, .channel = channel }));
        EXPECT_EQ((*channels().findById(id))->unreadCount, c.unreadAfter);
        EXPECT_EQ(channelsEntryUnread(), c.entryAfter);
        for (const PostState &post : posts) {
            const PostState now = held(id, post.id);
            // Posts read or liked earlier get their view as well; they differ from unread ones
            // only in leaving the unread counts alone.
            EXPECT_EQ(now.viewsCount, 1);
            // Viewing turns UNREAD into READ and touches no other status, since a LIKED post would
            // otherwise lose its reaction.
            EXPECT_EQ(now.localStatus,
                      post.localStatus == PostStatus::UNREAD ? PostStatus::READ : post.localStatus);
        }
    }
}

TEST_F(PostActionsTest, ViewingPostsOfAnOwnChannelLeavesTheCountsAlone)
{
    addChannelsEntry(3);
    ChannelState channel = ownChannel(QStringLiteral("M"));
    channel.unreadCount = 2;
    // ownChannel() put the channel into the state without an unread count, so the 2 has to be
    // dispatched in an update of its own.
    store->dispatch(UpdateChannelsReducer({ .channels = { channel } }));
    servicePost(QStringLiteral("p"), QStringLiteral("M"));
    PostState post;
    post.id = QStringLiteral("p");
    post.channelId = QStringLiteral("M");
    store->dispatch(AddPostsReducer({ .channelId = post.channelId, .posts = QList { post } }));
    run(ViewPostsAction({ .postsToUpdate = { post }, .channel = channel }));
    EXPECT_EQ(channels().my.first()->unreadCount, 2);
    EXPECT_EQ(channelsEntryUnread(), 3);
    // The post itself still becomes READ. Only the counting is left out for an own channel.
    EXPECT_EQ(held(QStringLiteral("M"), QStringLiteral("p")).localStatus, PostStatus::READ);
}

// A refresh brings the service's counters into the state and marks an unread post READ, but LIKED
// and DISLIKED stay, because they are the account's own choice.
TEST_F(PostActionsTest, ARefreshTakesTheCountersAndKeepsTheReactions)
{
    struct Case
    {
        const char *name;
        bool subscribed;
    };
    for (const Case &c : { Case { "a subscribed channel: rows follow", true },
                           Case { "a catalogue channel: the state only", false } }) {
        SCOPED_TRACE(c.name);
        const QString id = c.subscribed ? QStringLiteral("S") : QStringLiteral("C");
        const QList<PostState> posts = followedWithPosts(
            id, { PostStatus::UNREAD, PostStatus::LIKED, PostStatus::DISLIKED }, 1, c.subscribed);
        // Changes the service behind the client's back: two viewers for the first post and a
        // second like for the post this account already likes, so 1 + 1 makes the 2 expected
        // below.
        gatewayChannels().post(posts[0].id)->viewers = { QStringLiteral("a"), QStringLiteral("b") };
        gatewayChannels().post(posts[1].id)->likes.insert(QStringLiteral("c"));
        run(RefreshPostsAction({ .postsToUpdate = posts }));
        EXPECT_EQ(held(id, posts[0].id).localStatus, PostStatus::READ);
        EXPECT_EQ(held(id, posts[0].id).viewsCount, 2);
        EXPECT_EQ(held(id, posts[1].id).localStatus, PostStatus::LIKED);
        EXPECT_EQ(held(id, posts[1].id).likesCount, 2);
        EXPECT_EQ(held(id, posts[2].id).localStatus, PostStatus::DISLIKED);
        // Rows follow the refresh only for a subscribed channel. For the catalogue channel they
        // keep what the helper stored: the status UNREAD here, and on the next line a like count
        // of 0 although the state shows 2.
        EXPECT_EQ(storedStatus(posts[0].id), c.subscribed ? PostStatus::READ : PostStatus::UNREAD);
        EXPECT_EQ(storedPost(posts[1].id)->likesCount, c.subscribed ? 2 : 0);
    }
}

} // namespace
} // namespace vx::test
