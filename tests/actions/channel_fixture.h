#pragma once

#include "action_fixture.h"

#include "actions/channels/channel_services.h"
#include "context/download_manager.h"
#include "model/dto/channel_do.h"
#include "model/dto/post_do.h"
#include "model/sticker_pack_state.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

// Another user of the service, who owns or reads the channels.
inline const QString kOther = QStringLiteral("server-2");

// Counts what the actions asked of the screens; the deletion dialog answers as `onDeleteDialog`
// says (by default its confirm button is pressed).
class FakeChannelScreens : public ChannelScreens
{
public:
    void openChannelFeed() override { ++feedsOpened; }
    void closePostEditor() override { ++editorsClosed; }
    QCoro::Task<std::optional<bool>>
    showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog) override;

    // A button: runs its procedure and closes with its value, as the real dialog does.
    static std::optional<bool> pressConfirm(DeleteChannelConfirmationDialog &dialog);
    static std::optional<bool> pressCancel(DeleteChannelConfirmationDialog &dialog);

    int feedsOpened = 0;
    int editorsClosed = 0;
    QStringList dialogAliases;
    std::function<std::optional<bool>(DeleteChannelConfirmationDialog &)> onDeleteDialog
        = &FakeChannelScreens::pressConfirm;
};

// Stands in for the post media loader: remembers the posts and "writes" each media file at
// once, running the callback once per file.
class FakePostMediaLoader : public PostMediaLoader
{
public:
    void loadPostMedia(PostState post, std::function<void()> onMediaLoaded) override;
    QStringList posts;
};

// The action stack with what the channel and sticker actions use besides: the application
// directories under the test's home, the download queue, fake screens and media loader, a toast
// that is remembered, and a connected state.
class ChannelActionTest : public ActionTest
{
protected:
    using GatewayChannel = gateway::ChannelsModel::Channel;
    using GatewayPost = gateway::ChannelsModel::Post;

    void SetUp() override;
    void TearDown() override;

    gateway::ChannelsModel &gatewayChannels() { return gateway.model().channels(); }
    // A channel on the service; `admin` owns it (the own account by default).
    GatewayChannel &serviceChannel(const QString &id, const QString &admin = kServerId);
    // A published post on the service, made `monthsAgo` months before the fake clock's now.
    GatewayPost &servicePost(const QString &id, const QString &channelId, int monthsAgo = 0,
                             const QString &content = QStringLiteral("Text"));

    // Rows of the tables.
    void storeChannel(const QString &id, const QString &admin, qint64 postsCount = 0,
                      bool isDeleted = false);
    void storePost(const QString &id, const QString &channelId, PostStatus status,
                   qint64 createDate = 1'700'000'000'000, const QString &content = {});
    std::vector<ChannelDO> storedChannels();
    std::optional<PostDO> storedPost(const QString &id);
    std::vector<PostDO> storedPosts(const QString &channelId);

    // The chats list's channels entry with that unread count.
    void addChannelsEntry(int unreadCount);
    int channelsEntryUnread() const;

    const ChannelListState &channels() const { return store->state().channelList; }
    // Puts this slice in place of the channels slice.
    void setChannels(ChannelListState slice);
    QStringList postIds(const QString &channelId) const;
    // The paths of the requests of that method so far, in order, below "/api/server/".
    QStringList requested(const QByteArray &method, const QString &prefix = {}) const;
    // Pumps until none of these ids is downloading any more (bounded); false when one still is.
    bool waitForDownloads(const QStringList &ids);

    // A pack on the service with a sticker of each of these pictures, the first one its lead;
    // the pack's state as the store keeps it.
    StickerPackState serviceStickerPack(const QString &id, const QList<QByteArray> &pictures);

    QString avatarsPath() const;
    QString stickersPath() const;

    // False: no screens are registered (set before SetUp).
    bool withScreens = true;
    std::shared_ptr<DownloadManager> downloads;
    std::shared_ptr<FakeChannelScreens> screens;
    std::shared_ptr<FakePostMediaLoader> media;
    QStringList toasts;
};

} // namespace vx::test
