#include "processor_fixture.h"

#include "actions/channels/channel_list_actions.h"
#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "db/dao/channel_dao.h"
#include "db/dao/post_dao.h"
#include "db/dao/server_message_dao.h"
#include "model/dto/channel_do.h"
#include "model/dto/post_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"

namespace vx::test {
namespace {

const QString kMeta = QString::fromLatin1(ContactListState::kChannelMetaContact);

class ChannelEvents : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        AppDirectoriesPaths paths
            = context->hasSystemPaths() ? context->systemPaths() : AppDirectoriesPaths();
        paths.cachePath = home.path() + QStringLiteral("/cache");
        paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
        context->setSystemPaths(paths);
        ServiceRegistry::instance().registerSingleton(std::make_shared<DownloadManager>(
            std::shared_ptr<BaseHttpClient>(client.get(), [](BaseHttpClient *) {}),
            loggers->getLogger(Module::COMMON)));
        addContact(kMeta, ContactType::META, QString());
        communicate();
    }

    // A channel row; one of the own account's is also on the service (the channel list asks).
    void storeChannel(const QString &id, const QString &admin, qint64 postsCount = 0)
    {
        ChannelDO row;
        row.id = id;
        row.alias = id + QStringLiteral(" alias");
        row.admin = admin;
        row.postsCount = postsCount;
        row.color = QStringLiteral("4278190080");
        await(ChannelDAO().insert(row));
        if (admin == kServerId) {
            vx::gateway::ChannelsModel::Channel channel;
            channel.id = id;
            channel.admin = admin;
            channel.alias = row.alias;
            gateway.model().channels().addChannel(std::move(channel));
        }
    }
    void storePost(const QString &id, const QString &channelId, PostStatus status)
    {
        PostDO row;
        row.id = id;
        row.channelId = channelId;
        row.content = id + QStringLiteral(" text");
        row.createDate = clock.nowMs() - 1000;
        row.type = QStringLiteral("PUBLISHED");
        row.localStatus = enumText(status);
        await(PostDAO().insert(row));
    }
    static Json post(const QString &id, const QString &channelId)
    {
        return Json { { "id", id.toStdString() },
                      { "createDate", qint64(1'700'000'000'000) },
                      { "channelId", channelId.toStdString() },
                      { "header", "Header" },
                      { "content", "Post text" },
                      { "media", Json::object() },
                      { "viewsCount", 3 },
                      { "metadata", Json::object() } };
    }
    QString deliver(const QString &sender, const char *type, const std::optional<QString> &content)
    {
        Json message { { "sender", sender.toStdString() },
                       { "type", type },
                       { "createDate", clock.nowMs() } };
        if (content)
            message["content"] = content->toStdString();
        const QString id = queue(std::move(message));
        EXPECT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        return id;
    }
    QString deliverPost(const QString &sender, const QString &id, const QString &channelId)
    {
        return deliver(sender, "CHANNEL_POST_CREATE",
                       QString::fromStdString(post(id, channelId).dump()));
    }
    const ChannelListState &channels() const { return store->state().channelList; }
    std::optional<ChannelState> channel(const QString &id) const
    {
        const std::optional<ChannelRef> found = channels().findById(id);
        return found ? std::optional<ChannelState>(**found) : std::nullopt;
    }
    int metaUnread() const { return unreadOf(kMeta); }
    std::optional<PostDO> storedPost(const QString &id) { return await(PostDAO().findById(id)); }
    std::optional<ChannelDO> storedChannel(const QString &id)
    {
        for (const ChannelDO &row : await(ChannelDAO().getList()))
            if (row.id == id)
                return row;
        return std::nullopt;
    }
    void select(const QString &id, int unread)
    {
        ChannelState open = *channel(id);
        open.unreadCount = unread;
        store->dispatch(SelectChannelReducer({ .channel = open }));
    }
};

TEST_F(ChannelEvents, APostOfAFollowedChannelIsCountedAndLiftsItsEntries)
{
    storeChannel(QStringLiteral("news"), kPeer, 5);
    storeChannel(QStringLiteral("sport"), kPeer);
    storePost(QStringLiteral("older"), QStringLiteral("sport"), PostStatus::READ);
    store->dispatch(LiftUpContactReducer({ .id = kPeer }));

    deliverPost(QStringLiteral("news"), QStringLiteral("p1"), QStringLiteral("news"));
    const std::optional<PostDO> row = storedPost(QStringLiteral("p1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->localStatus, QStringLiteral("UNREAD"));
    EXPECT_EQ(row->content, QStringLiteral("Post text"));
    EXPECT_EQ(channel(QStringLiteral("news"))->unreadCount, 1);
    EXPECT_EQ(channel(QStringLiteral("news"))->postsCount, 6);
    EXPECT_EQ(storedChannel(QStringLiteral("news"))->postsCount, 5) << "the row keeps its count";
    EXPECT_EQ(channels().subscriptions.first()->id, QStringLiteral("news"));
    EXPECT_EQ(metaUnread(), 1);
    EXPECT_EQ(store->state().contactList.chats.first()->serverId, kMeta);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ChannelEvents, APostOfAChannelNotFollowedHereIsStoredButNotCounted)
{
    storeChannel(QStringLiteral("news"), kPeer);
    deliverPost(QStringLiteral("elsewhere"), QStringLiteral("p1"), QStringLiteral("elsewhere"));
    EXPECT_TRUE(storedPost(QStringLiteral("p1")));
    EXPECT_EQ(metaUnread(), 0);
    EXPECT_EQ(channel(QStringLiteral("news"))->unreadCount, 0);
    EXPECT_EQ(processorLogCount(QStringLiteral("out of sync with server")), 1);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ChannelEvents, TheOpenFeedCountsOnlyItsOwnChannelsPosts)
{
    storeChannel(QStringLiteral("news"), kPeer);
    storeChannel(QStringLiteral("sport"), kPeer);
    deliverPost(QStringLiteral("sport"), QStringLiteral("p0"), QStringLiteral("sport"));
    select(QStringLiteral("sport"), 1);
    deliverPost(QStringLiteral("news"), QStringLiteral("p1"), QStringLiteral("news"));
    EXPECT_EQ((*channels().selectedChannel)->unreadCount, 1) << "another channel's post";
    deliverPost(QStringLiteral("sport"), QStringLiteral("p2"), QStringLiteral("sport"));
    EXPECT_EQ((*channels().selectedChannel)->unreadCount, 2);
    // A post whose content names another channel goes where its sender is.
    deliverPost(QStringLiteral("sport"), QStringLiteral("p3"), QStringLiteral("news"));
    EXPECT_EQ(storedPost(QStringLiteral("p3"))->channelId, QStringLiteral("sport"));
    EXPECT_EQ(channel(QStringLiteral("news"))->unreadCount, 1);
}

TEST_F(ChannelEvents, DeletingAReceivedPostLowersTheCountsOfAnUnreadOne)
{
    struct Case
    {
        const char *name;
        PostStatus status;
        int metaBefore;
        int unreadAfter;
        int metaAfter;
    };
    const Case cases[] = {
        { "unread", PostStatus::UNREAD, 2, 0, 1 },
        { "unread, the entry at 0 already", PostStatus::UNREAD, 0, 0, 0 },
        { "read", PostStatus::READ, 2, 1, 2 },
    };
    storeChannel(QStringLiteral("news"), kPeer);
    run(LoadLocalChannelsAction());
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("post-") + QString::number(++index);
        storePost(id, QStringLiteral("news"), c.status);
        store->dispatch(SetChannelUnreadCountReducer({ .id = QStringLiteral("news"), .count = 1 }));
        store->dispatch(SetUnreadCountReducer({ .id = kMeta, .count = c.metaBefore }));
        deliver(QStringLiteral("news"), "CHANNEL_POST_DELETE", id);
        EXPECT_FALSE(storedPost(id));
        EXPECT_EQ(channel(QStringLiteral("news"))->unreadCount, c.unreadAfter);
        EXPECT_EQ(metaUnread(), c.metaAfter);
    }
    // A post that is not stored changes nothing.
    deliver(QStringLiteral("news"), "CHANNEL_POST_DELETE", QStringLiteral("missing"));
    EXPECT_EQ(channel(QStringLiteral("news"))->unreadCount, 1);
}

TEST_F(ChannelEvents, AChannelDeletesOnlyItsOwnPosts)
{
    storeChannel(QStringLiteral("news"), kPeer);
    storeChannel(QStringLiteral("sport"), kPeer);
    storePost(QStringLiteral("theirs"), QStringLiteral("sport"), PostStatus::UNREAD);
    store->dispatch(SetUnreadCountReducer({ .id = kMeta, .count = 1 }));
    // Forged: "news" names a post of "sport".
    deliver(QStringLiteral("news"), "CHANNEL_POST_DELETE", QStringLiteral("theirs"));
    EXPECT_TRUE(storedPost(QStringLiteral("theirs")));
    EXPECT_EQ(metaUnread(), 1);
    EXPECT_EQ(processorLogCount(QStringLiteral("from another channel; dropped")), 1);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ChannelEvents, TheOwnAccountsPostsFromAnotherDevice)
{
    storeChannel(QStringLiteral("mine"), kServerId, 2);
    run(LoadLocalChannelsAction());
    const qint64 before = channel(QStringLiteral("mine"))->postsCount;
    deliverPost(kServerId, QStringLiteral("own-1"), QStringLiteral("mine"));
    EXPECT_EQ(storedPost(QStringLiteral("own-1"))->localStatus, QStringLiteral("READ"));
    EXPECT_EQ(storedChannel(QStringLiteral("mine"))->postsCount, before + 1);
    EXPECT_EQ(channel(QStringLiteral("mine"))->postsCount, before + 1);
    EXPECT_EQ(metaUnread(), 0);
    EXPECT_EQ(store->state().contactList.chats.first()->serverId, kMeta);

    const Json deleted { { "postId", "own-1" }, { "channelId", "mine" } };
    deliver(kServerId, "CHANNEL_POST_DELETE", QString::fromStdString(deleted.dump()));
    EXPECT_FALSE(storedPost(QStringLiteral("own-1")));
    EXPECT_EQ(channel(QStringLiteral("mine"))->postsCount, before);

    // A post of a channel this device does not know stays stored, uncommitted.
    const QString id = deliverPost(kServerId, QStringLiteral("own-2"), QStringLiteral("unknown"));
    EXPECT_TRUE(storedPost(QStringLiteral("own-2")));
    ASSERT_EQ(bufferRows().size(), 1u);
    EXPECT_EQ(bufferRows().front().id, id);
}

TEST_F(ChannelEvents, ADeletedChannel)
{
    storeChannel(QStringLiteral("news"), kPeer);
    storeChannel(QStringLiteral("mine"), kServerId);
    storePost(QStringLiteral("p1"), QStringLiteral("news"), PostStatus::UNREAD);
    deliver(QStringLiteral("news"), "CHANNEL_DELETE", std::nullopt);
    ASSERT_TRUE(channel(QStringLiteral("news")));
    EXPECT_EQ(channel(QStringLiteral("news"))->isDeleted, true);
    EXPECT_TRUE(storedChannel(QStringLiteral("news"))->isDeleted);
    EXPECT_TRUE(storedPost(QStringLiteral("p1")));

    ASSERT_TRUE(channel(QStringLiteral("mine")));
    deliver(kServerId, "CHANNEL_DELETE", QStringLiteral("mine"));
    EXPECT_FALSE(channel(QStringLiteral("mine")));
    EXPECT_FALSE(storedChannel(QStringLiteral("mine")));
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ChannelEvents, SubscriptionsOfAnotherOwnDevice)
{
    storeChannel(QStringLiteral("news"), kPeer);
    // The service has no such channel: nothing to follow.
    deliver(kServerId, "CHANNEL_SUBSCRIBE", QStringLiteral("gone"));
    EXPECT_FALSE(channel(QStringLiteral("gone")));
    EXPECT_TRUE(bufferRows().empty());

    vx::gateway::ChannelsModel::Channel followed;
    followed.id = QStringLiteral("music");
    followed.admin = kPeer;
    followed.alias = QStringLiteral("Music");
    followed.subscribers = { kServerId };
    gateway.model().channels().addChannel(std::move(followed));
    vx::gateway::ChannelsModel::Post first;
    first.id = QStringLiteral("m1");
    first.channelId = QStringLiteral("music");
    first.author = kPeer;
    first.createDate = clock.nowMs() - 1000;
    first.content = QStringLiteral("First");
    gateway.model().channels().addPost(std::move(first));
    deliver(kServerId, "CHANNEL_SUBSCRIBE", QStringLiteral("music"));
    EXPECT_TRUE(channels().isSubscribed(QStringLiteral("music")));
    EXPECT_TRUE(storedChannel(QStringLiteral("music")));

    // Any other failure: the message is confirmed once more and left for the next catch-up.
    gateway.fail("GET", QStringLiteral("/api/server/channel/later"),
                 Fault::logical(40300, QStringLiteral("refused")));
    gateway.clearLog();
    const QString failed = deliver(kServerId, "CHANNEL_SUBSCRIBE", QStringLiteral("later"));
    EXPECT_EQ(gateway.count("PUT", QStringLiteral("/api/server/message/protocol/status")), 2);
    EXPECT_EQ(processorLogCount(QStringLiteral("Get channel info error. Sending confirmation")), 1);
    ASSERT_EQ(bufferRows().size(), 1u);
    EXPECT_EQ(bufferRows().front().id, failed);
    await(ServerMessageDAO().remove(failed));

    deliver(kServerId, "CHANNEL_UNSUBSCRIBE", QStringLiteral("news"));
    EXPECT_FALSE(channel(QStringLiteral("news")));
    EXPECT_FALSE(storedChannel(QStringLiteral("news")));
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ChannelEvents, OptionsAndForeignSubscriptionsChangeNothing)
{
    storeChannel(QStringLiteral("news"), kPeer);
    for (const char *type :
         { "CHANNEL_UPDATE_OPTIONS", "CHANNEL_SUBSCRIBE", "CHANNEL_UNSUBSCRIBE" })
        deliver(QStringLiteral("news"), type, QStringLiteral("news"));
    EXPECT_TRUE(storedChannel(QStringLiteral("news")));
    EXPECT_TRUE(bufferRows().empty());
}

} // namespace
} // namespace vx::test
