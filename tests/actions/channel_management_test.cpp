/*
 * Runs the actions that create, edit, delete, subscribe to and unsubscribe from a channel, and
 * checks that the fake service, the tables and the store agree afterwards. The tests count the
 * callbacks or log them in order, since an action has to report its end once and not merely reach
 * the right state. Cases of a loop share one store and one service: they use ids of their own,
 * clear what the previous case left, or build on its result on purpose. The deletion tests also
 * steer the confirmation dialog, or run without screens.
 */
#include "channel_fixture.h"

#include "actions/channels/channel_management_actions.h"
#include "actions/channels/channel_values.h"
#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {
namespace {

class ChannelManagementTest : public ChannelActionTest
{
protected:
    // Looks the text up as the application does, so the expected toast does not repeat its
    // wording.
    QString noConnection() const { return l10n::text(l10n::Key::noConnection); }
    QStringList storedChannelIds()
    {
        QStringList ids;
        for (const ChannelDO &row : storedChannels())
            ids.append(row.id);
        ids.sort();
        return ids;
    }
    // The avatar id is the file's name without its extension, so a test can go from the id in the
    // state straight to the file on disk.
    QString avatarFile(const QString &avatarId) const
    {
        return avatarsPath() + QLatin1Char('/') + avatarId + QStringLiteral(".jpg");
    }
    // A channel the account follows: on the service, in the table and in the state.
    ChannelState followed(const QString &id, int unread = 0)
    {
        GatewayChannel &channel = serviceChannel(id, kOther);
        // The service's side of the subscription; a test for a subscription that is already gone
        // there clears this list again.
        channel.subscribers.append(kServerId);
        storeChannel(id, kOther);
        ChannelState state;
        state.id = id;
        state.alias = channel.alias;
        state.admin = kOther;
        // The count goes into the state alone. A test that needs matching UNREAD rows stores them
        // itself.
        state.unreadCount = unread;
        store->dispatch(AddSubscriptionsChannelReducer({ .channels = { state } }));
        // The caller gets a copy: marking it as deleted before passing it to an action leaves the
        // channel in the store unmarked.
        return state;
    }
};

TEST_F(ChannelManagementTest, ACreatedChannelJoinsTheOwnOnesAfterItsAvatarIsWritten)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> avatar;
    };
    for (const Case &c : { Case { "without an avatar", std::nullopt },
                           Case { "with an avatar", QByteArray("jpeg bytes") } }) {
        SCOPED_TRACE(c.name);
        int created = 0;
        // The own list is looked at when the channel joins it: the avatar file is there by then.
        bool fileWhenAdded = false;
        // Runs at every state change during the action, so it sees the disk at the moment the
        // channel appears in the list. A check after the run could not tell whether the file or
        // the state came first. Channels without an avatar id are passed over.
        QMetaObject::Connection watch = QObject::connect(store.get(), &AppStore::stateChanged, [&] {
            if (!channels().my.isEmpty() && channels().my.first()->avatarId)
                fileWhenAdded = QFileInfo::exists(avatarFile(*channels().my.first()->avatarId));
        });
        run(CreateChannelAction({ .alias = QStringLiteral("Daily"),
                                  .description = QStringLiteral("News every day"),
                                  .category = QStringLiteral("news"),
                                  .languageCode = QStringLiteral("de"),
                                  .avatarData = c.avatar,
                                  .onCreated = [&created] { ++created; },
                                  .onCreateFailure =
                                      [] {
                                          ADD_FAILURE();
                                      } }));
        // The handler refers to variables of this pass of the loop, so it has to be gone before
        // they are, or a later state change would use them after their end.
        QObject::disconnect(watch);
        EXPECT_EQ(created, 1);
        ASSERT_FALSE(channels().my.isEmpty());
        // The channel of the first case is still in the list during the second, so the new one is
        // expected at its front.
        const ChannelRef channel = channels().my.first();
        EXPECT_EQ(channel->alias, QStringLiteral("Daily"));
        EXPECT_EQ(channel->languageCode, QStringLiteral("de"));
        EXPECT_EQ(channel->admin, kServerId);
        EXPECT_TRUE(channel->createDate.has_value());
        EXPECT_TRUE(storedChannelIds().contains(channel->id));
        // Both sides are optional: without a picture both must be empty, and with one the bytes
        // must be the same.
        EXPECT_EQ(channel->avatar, c.avatar);
        EXPECT_EQ(channel->avatarId.has_value(), c.avatar.has_value());
        if (c.avatar) {
            EXPECT_TRUE(fileWhenAdded);
            QFile file(avatarFile(*channel->avatarId));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), *c.avatar);
        }
    }
}

TEST_F(ChannelManagementTest, AFailedCreationReportsOnceAndShowsNoConnection)
{
    // The request itself fails, so the action never gets a channel it could add.
    gateway.fail("POST", QStringLiteral("/api/server/channel"), Fault::logical(40000));
    int failures = 0;
    run(CreateChannelAction({ .alias = QStringLiteral("Daily"),
                              .category = QStringLiteral("news"),
                              .languageCode = QStringLiteral("en"),
                              .onCreated = [] { ADD_FAILURE(); },
                              .onCreateFailure =
                                  [&failures] {
                                      ++failures;
                                  } }));
    // One callback and one toast for the failure, and no half-made channel in the state or in the
    // table.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(toasts, QStringList { noConnection() });
    EXPECT_TRUE(channels().my.isEmpty());
    EXPECT_TRUE(storedChannels().empty());
}

TEST_F(ChannelManagementTest, AnEditKeepsTheAvatarIdOfTheFileItWrote)
{
    // A reference into the service's model, so reading `owned.avatarRefId` after an edit gives the
    // id the service holds by then.
    GatewayChannel &owned = serviceChannel(QStringLiteral("M"));
    owned.avatarRefId = gateway.model().storeAvatar("old picture");
    storeChannel(QStringLiteral("M"), kServerId);
    ChannelState channel;
    channel.id = QStringLiteral("M");
    channel.alias = QStringLiteral("M alias");
    channel.admin = kServerId;
    channel.avatarId = owned.avatarRefId;
    // A count the edit does not deal with; it has to be the same after both edits.
    channel.unreadCount = 2;
    store->dispatch(AddMyChannelReducer({ .channels = { channel } }));
    // Copied before the edits, because the service's own field changes once a new picture arrives.
    const QString oldAvatar = *owned.avatarRefId;

    struct Case
    {
        const char *name;
        std::optional<QByteArray> avatar;
    };
    // Both edits work on the same channel, the second on the result of the first: the new name
    // must keep the avatar id, and the new picture must then change it.
    for (const Case &c : { Case { "a new name only", std::nullopt },
                           Case { "a new picture", QByteArray("new picture") } }) {
        SCOPED_TRACE(c.name);
        // A copy of the held channel, so the changes below reach the store through the action and
        // in no other way.
        ChannelState edited = *channels().my.first();
        edited.alias = QStringLiteral("Renamed ") + QString::fromLatin1(c.name);
        edited.description = QStringLiteral("About");
        // An empty avatar here means that no new picture is sent, not that the present one is to
        // be removed: the avatar id stays.
        edited.avatar = c.avatar;
        // A list and not a flag, so that a second call of the callback would show as well as a
        // wrong result.
        QList<bool> results;
        run(EditChannelAction({ .channel = edited, .onEdited = [&results](bool ok) {
                                   results.append(ok);
                               } }));
        EXPECT_EQ(results, QList<bool> { true });
        const ChannelRef now = channels().my.first();
        EXPECT_EQ(now->alias, edited.alias);
        EXPECT_EQ(now->unreadCount, 2);
        // The state names the avatar the service holds now.
        EXPECT_EQ(now->avatarId, owned.avatarRefId);
        EXPECT_EQ(now->avatar, c.avatar);
        if (c.avatar) {
            // A new picture gets a new id, and its file has to be found under that id and not
            // under the old one.
            EXPECT_NE(*now->avatarId, oldAvatar);
            QFile file(avatarFile(*now->avatarId));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), *c.avatar);
        }
        const std::vector<ChannelDO> rows = storedChannels();
        // The edit changes the row in place; a second row for the same channel would fail here,
        // before `front` is read.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().alias, edited.alias);
        EXPECT_EQ(rows.front().avatarId, owned.avatarRefId);
    }
}

TEST_F(ChannelManagementTest, AFailedEditReportsFalseAndShowsNoConnection)
{
    ChannelState channel;
    // The service has no channel of this id, so the edit fails without an injected fault.
    channel.id = QStringLiteral("unknown");
    channel.alias = QStringLiteral("Name");
    QList<bool> results;
    run(EditChannelAction({ .channel = channel, .onEdited = [&results](bool ok) {
                               results.append(ok);
                           } }));
    EXPECT_EQ(results, QList<bool> { false });
    EXPECT_EQ(toasts, QStringList { noConnection() });
}

TEST_F(ChannelManagementTest, DeletionFollowsTheDialogAndCancelsOnce)
{
    using Dialog = std::function<std::optional<bool>(DeleteChannelConfirmationDialog &)>;
    // `dialog` stands for what the user does, and `deleted` tells whether the channel should be
    // gone afterwards.
    struct Case
    {
        const char *name;
        Dialog dialog;
        bool deleted;
    };
    // The buttons run their procedure and also return a value, while the three lambdas return a
    // value alone. The action therefore has to decide by the value where no procedure ran, and
    // must not report twice where both happened. An empty value is a dismissed dialog and counts
    // as a refusal.
    const QList<Case> cases = {
        { "the confirm button", &FakeChannelScreens::pressConfirm, true },
        { "the cancel button", &FakeChannelScreens::pressCancel, false },
        { "dismissed", [](DeleteChannelConfirmationDialog &) { return std::optional<bool>(); },
          false },
        { "closed with false alone",
          [](DeleteChannelConfirmationDialog &) { return std::optional<bool>(false); }, false },
        { "closed with true alone",
          [](DeleteChannelConfirmationDialog &) { return std::optional<bool>(true); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("M%1").arg(int(&c - cases.data()));
        serviceChannel(id);
        storeChannel(id, kServerId);
        ChannelState channel;
        channel.id = id;
        channel.alias = QStringLiteral("Alias ") + id;
        channel.admin = kServerId;
        store->dispatch(AddMyChannelReducer({ .channels = { channel } }));
        // Set before the run, because the dialog is answered while the action is still going.
        screens->onDeleteDialog = c.dialog;
        int deleted = 0;
        int cancelled = 0;
        run(DeleteChannelAction({ .channel = channel,
                                  .onDeleted = [&deleted] { ++deleted; },
                                  .onCancelled =
                                      [&cancelled] {
                                          ++cancelled;
                                      } }));
        // Exactly one of the two callbacks runs, and once: the cancel button gives 0 deleted and 1
        // cancelled, the confirm button the reverse.
        EXPECT_EQ(deleted, c.deleted ? 1 : 0);
        EXPECT_EQ(cancelled, c.deleted ? 0 : 1);
        // Service, own list and table go together: the channel leaves all three or stays in all
        // three. A negative index means that it is not in the list.
        EXPECT_EQ(gatewayChannels().channel(id) == nullptr, c.deleted);
        EXPECT_EQ(indexOfChannel(channels().my, id) < 0, c.deleted);
        EXPECT_EQ(!storedChannelIds().contains(id), c.deleted);
        // The list of aliases grows from case to case, so the last entry belongs to this dialog.
        EXPECT_EQ(screens->dialogAliases.last(), channel.alias);
    }
}

class NoScreensTest : public ChannelManagementTest
{
protected:
    // The flag has to be set before `SetUp` runs, and the test framework calls that after the
    // constructor.
    NoScreensTest() { withScreens = false; }
};

TEST_F(NoScreensTest, WithoutScreensToAskADeletionIsCancelled)
{
    serviceChannel(QStringLiteral("M"));
    ChannelState channel;
    channel.id = QStringLiteral("M");
    channel.admin = kServerId;
    store->dispatch(AddMyChannelReducer({ .channels = { channel } }));
    int cancelled = 0;
    // With no dialog to answer, the action must not take the silence for consent: it cancels once
    // and leaves the channel on the service and in the own list.
    run(DeleteChannelAction({ .channel = channel,
                              .onDeleted = [] { ADD_FAILURE(); },
                              .onCancelled =
                                  [&cancelled] {
                                      ++cancelled;
                                  } }));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(gatewayChannels().channel(QStringLiteral("M")));
    EXPECT_TRUE(channels().isMine(QStringLiteral("M")));
}

TEST_F(ChannelManagementTest, AChannelTheServiceNoLongerHasIsDeletedLocally)
{
    struct Case
    {
        const char *name;
        bool markedDeleted;
    };
    // With the mark the action sends nothing. Without it one DELETE goes out for a channel the
    // service does not know, and that refusal still ends in a local deletion.
    for (const Case &c : { Case { "marked deleted: nothing asked", true },
                           Case { "unknown to the service: it counts as deleted", false } }) {
        SCOPED_TRACE(c.name);
        gateway.clearLog();
        // The channel is never added to the service. Both cases can use the same id, since the
        // first one has to leave neither a row nor an entry in the state.
        storeChannel(QStringLiteral("gone"), kServerId);
        storePost(QStringLiteral("kept"), QStringLiteral("gone"), PostStatus::READ);
        ChannelState channel;
        channel.id = QStringLiteral("gone");
        channel.admin = kServerId;
        channel.isDeleted = c.markedDeleted;
        store->dispatch(AddMyChannelReducer({ .channels = { channel } }));
        int deleted = 0;
        run(DeleteChannelAction({ .channel = channel, .onDeleted = [&deleted] {
                                     ++deleted;
                                 } }));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(requested("DELETE", QStringLiteral("channel/")).size(), c.markedDeleted ? 0 : 1);
        EXPECT_TRUE(channels().my.isEmpty());
        EXPECT_TRUE(storedChannels().empty());
        // Its posts stay in the table.
        EXPECT_TRUE(storedPost(QStringLiteral("kept")));
    }
}

TEST_F(ChannelManagementTest, ASubscriptionStoresTheChannelWithItsPostsAndCountsThemUnread)
{
    // The entry starts with 2 unread posts from elsewhere, so adding to the count can be told from
    // replacing it.
    addChannelsEntry(2);
    serviceChannel(QStringLiteral("S"), kOther);
    servicePost(QStringLiteral("p1"), QStringLiteral("S"), 0);
    servicePost(QStringLiteral("p2"), QStringLiteral("S"), 0);
    // A post made three months ago is left out altogether: it is not shown, not stored and not
    // counted as unread.
    servicePost(QStringLiteral("old"), QStringLiteral("S"), 3);
    QStringList log;
    run(SubscribeChannelAction({ .channelId = QStringLiteral("S"),
                                 .onComplete = [&log] { log << QStringLiteral("complete"); },
                                 .onFailure =
                                     [&log] {
                                         log << QStringLiteral("failure");
                                     } }));
    EXPECT_EQ(log, QStringList { "complete" });
    EXPECT_TRUE(gatewayChannels().channel(QStringLiteral("S"))->subscribers.contains(kServerId));
    ASSERT_EQ(channels().subscriptions.size(), 1);
    EXPECT_EQ(channels().subscriptions.first()->unreadCount, 2);
    // The 2 that were there and the 2 new posts p1 and p2 make 4; counting the old post would give
    // 5.
    EXPECT_EQ(channelsEntryUnread(), 4);
    // The post that was added last to the service comes first.
    EXPECT_EQ(postIds(QStringLiteral("S")), QStringList({ "p2", "p1" }));
    EXPECT_EQ(storedPosts(QStringLiteral("S")).size(), 2u);
    EXPECT_EQ(storedPosts(QStringLiteral("S")).front().localStatus, QStringLiteral("UNREAD"));
    EXPECT_EQ(storedChannels().size(), 1u);
}

TEST_F(ChannelManagementTest, ASubscriptionUsesWhatItIsGivenAndHeld)
{
    // The last two fields are the numbers of requests expected: an answer passed in saves the
    // subscribe request, and held posts save the page request.
    struct Case
    {
        const char *name;
        bool withInfo;
        bool postsHeld;
        int subscribeRequests;
        int pageRequests;
    };
    const QList<Case> cases = {
        { "the processor's answer: no subscribe request", true, false, 0, 1 },
        { "posts held: no page request", false, true, 1, 0 },
        { "both", true, true, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("S%1").arg(int(&c - cases.data()));
        serviceChannel(id, kOther);
        servicePost(id + QStringLiteral("-p"), id, 0);
        gateway.clearLog();
        std::optional<ChannelInfoResponse> info;
        // Stands for the answer a subscribe request would have brought. When the action gets it,
        // it has to store the channel without asking again.
        if (c.withInfo) {
            ChannelInfoResponse answer;
            answer.channel.id = id;
            answer.channel.admin = kOther;
            answer.channel.alias = QStringLiteral("Given");
            answer.channel.postsCount = 1;
            info = answer;
        }
        // The held post has another id than the one on the service, so the stored row tells which
        // source was used. Its READ status keeps it out of the unread count.
        if (c.postsHeld) {
            PostState held;
            held.id = QStringLiteral("held-") + id;
            held.channelId = id;
            held.localStatus = PostStatus::READ;
            store->dispatch(AddPostsReducer({ .channelId = id, .posts = QList { held } }));
        }
        int completed = 0;
        run(SubscribeChannelAction(
            { .channelId = id, .channelInfo = info, .onComplete = [&completed] {
                 ++completed;
             } }));
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(requested("POST", QStringLiteral("channel/subscription")).size(),
                  c.subscribeRequests);
        EXPECT_EQ(requested("GET", QStringLiteral("channel/posts/")).size(), c.pageRequests);
        EXPECT_TRUE(channels().isSubscribed(id));
        // Either way the post has to reach the table, including a held one that was so far in the
        // state alone.
        const QString expectedPost = c.postsHeld ? QStringLiteral("held-") + id : id + "-p";
        EXPECT_TRUE(storedPost(expectedPost)) << expectedPost.toStdString();
        // A held post that was read does not count.
        EXPECT_EQ((*heldChannel(channels(), id))->unreadCount, c.postsHeld ? 0 : 1);
    }
}

TEST_F(ChannelManagementTest, ASubscriptionThatFailsStoresNothingAndEndsOnce)
{
    struct Case
    {
        const char *name;
        bool withPosts;
        std::optional<Fault> subscribeFault;
    };
    // The first case fails at the subscribe request. In the second that request gets no fault, but
    // the channel has no posts to load, and this too has to end as a failure.
    const QList<Case> cases = {
        { "the subscription fails", true, Fault::logical(40000) },
        { "the channel has no post page", false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("F%1").arg(int(&c - cases.data()));
        serviceChannel(id, kOther);
        if (c.withPosts)
            servicePost(id + QStringLiteral("-p"), id, 0);
        if (c.subscribeFault)
            gateway.fail("POST", QStringLiteral("/api/server/channel/subscription"),
                         *c.subscribeFault);
        QStringList log;
        run(SubscribeChannelAction({ .channelId = id,
                                     .onComplete = [&log] { log << QStringLiteral("complete"); },
                                     .onFailure =
                                         [&log] {
                                             log << QStringLiteral("failure");
                                         } }));
        // `onComplete` marks the end of the action and not its success: after a failure it still
        // runs, once and after `onFailure`.
        EXPECT_EQ(log, QStringList({ "failure", "complete" }));
        EXPECT_FALSE(channels().isSubscribed(id));
        // Neither failure leaves a row behind, so in the second case the channel is not kept
        // although its subscribe request got no fault.
        EXPECT_TRUE(storedChannels().empty());
    }
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in SubscribeChannelAction")));
}

TEST_F(ChannelManagementTest, UnsubscribingKeepsOrDropsThePostsAsTheChannelLives)
{
    // The first three flags set the scene: the mark on the channel, whether the caller says it is
    // already unsubscribed, and whether the service still lists the account. The last two give the
    // expected DELETE requests and the fate of the post rows.
    struct Case
    {
        const char *name;
        bool markedDeleted;
        bool alreadyUnsubscribed;
        bool subscribedOnService;
        int requests;
        bool postsKept;
    };
    // A request goes out unless the channel is marked deleted or the subscription has already
    // ended elsewhere. The post rows are dropped just for the marked channel, since the others
    // still exist on the service.
    const QList<Case> cases = {
        { "a live channel", false, false, true, 1, true },
        { "no subscription on the service any more", false, false, false, 1, true },
        { "ended on another device", false, true, false, 0, true },
        { "a channel the service no longer has", true, false, false, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setChannels(ChannelListState());
        gateway.clearLog();
        await(PostDAO().deleteAll());
        await(ChannelDAO().deleteAll());
        // The channels entry is removed and added anew, so each case starts from 5 unread and not
        // from the 3 the previous one left.
        store->dispatch(DeleteContactsReducer(
            { .ids = { QString::fromLatin1(ContactListState::kChannelMetaContact) } }));
        addChannelsEntry(5);
        const QString id = QStringLiteral("U%1").arg(int(&c - cases.data()));
        // The count of 2 matches the two UNREAD rows stored below, so the state and the table
        // agree before the action runs.
        ChannelState channel = followed(id, 2);
        // The service no longer lists the account as a subscriber. The request is still sent, and
        // the outcome has to be the same as for a live subscription.
        if (!c.subscribedOnService)
            gatewayChannels().channel(id)->subscribers.clear();
        channel.isDeleted = c.markedDeleted;
        storePost(id + QStringLiteral("-a"), id, PostStatus::UNREAD);
        storePost(id + QStringLiteral("-b"), id, PostStatus::UNREAD);
        // A reaction and not an unread post: it makes the third row that has to be kept, and it
        // must not lower the unread count.
        storePost(id + QStringLiteral("-c"), id, PostStatus::LIKED);
        int completed = 0;
        run(UnsubscribeChannelAction({ .channel = channel,
                                       .alreadyUnsubscribed = c.alreadyUnsubscribed,
                                       .onComplete = [&completed] {
                                           ++completed;
                                       } }));
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(requested("DELETE", QStringLiteral("channel/subscription")).size(), c.requests);
        EXPECT_FALSE(channels().isSubscribed(id));
        EXPECT_TRUE(storedChannels().empty());
        const std::vector<PostDO> posts = storedPosts(id);
        if (c.postsKept) {
            // Checked before the loop, which would pass without looking at anything if the rows
            // were gone.
            ASSERT_EQ(posts.size(), 3u);
            for (const PostDO &post : posts)
                EXPECT_NE(post.localStatus, QStringLiteral("UNREAD"));
        } else {
            EXPECT_TRUE(posts.empty());
        }
        // The two unread posts leave the channels entry's count either way.
        EXPECT_EQ(channelsEntryUnread(), 3);
    }
}

TEST_F(ChannelManagementTest, AFailedUnsubscriptionKeepsTheChannelAndStillEnds)
{
    ChannelState channel = followed(QStringLiteral("S"));
    // Unlike a subscription that is simply missing on the service, a failed request must not
    // remove anything locally.
    gateway.fail("DELETE", QStringLiteral("/api/server/channel/subscription"),
                 Fault::logical(40000));
    int completed = 0;
    run(UnsubscribeChannelAction({ .channel = channel, .onComplete = [&completed] {
                                      ++completed;
                                  } }));
    // The callback runs even though the request failed, so a caller waiting for the end is
    // released; the subscription and its row are still there.
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(channels().isSubscribed(QStringLiteral("S")));
    EXPECT_EQ(storedChannels().size(), 1u);
}

} // namespace
} // namespace vx::test
