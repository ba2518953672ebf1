/*
 * Supplies the channel tests with fake screens, a fake media loader and helpers that fill or read
 * three separate places: the gateway's model, the local database and the store. The helpers do not
 * keep these in step, so a test chooses which side knows a channel or post and lets the action
 * under test bring them together. Set-up registers the fakes and a real download manager in the
 * service registry, where the actions find them. Tear-down then gives transfers that are still
 * running time to end before the client goes.
 */
#include "channel_fixture.h"

#include "db/dao/channel_dao.h"
#include "db/dao/contact_dao.h"
#include "db/dao/post_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/uuid.h"

#include <QDir>

namespace vx::test {

QCoro::Task<std::optional<bool>>
FakeChannelScreens::showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog)
{
    // Recorded before the answer is chosen, so a test sees the dialog whatever the handler does
    // with it.
    dialogAliases.append(dialog.alias);
    co_return onDeleteDialog(dialog);
}

// Behaves like the button: it runs the dialog's callback first and then gives the dialog's result,
// true here and false for pressCancel.
std::optional<bool> FakeChannelScreens::pressConfirm(DeleteChannelConfirmationDialog &dialog)
{
    dialog.onConfirm();
    return true;
}

std::optional<bool> FakeChannelScreens::pressCancel(DeleteChannelConfirmationDialog &dialog)
{
    dialog.onCancel();
    return false;
}

// Calls back at once and once for each media item: three items give three calls, and a post
// without media gives none but is still recorded. The callback may be empty.
void FakePostMediaLoader::loadPostMedia(PostState post, std::function<void()> onMediaLoaded)
{
    posts.append(post.id);
    for (qsizetype i = 0; i < post.media->size(); ++i) {
        if (onMediaLoaded)
            onMediaLoaded();
    }
}

void ChannelActionTest::SetUp()
{
    // The base set-up comes first, since the context, client and store used below have to exist.
    ActionTest::SetUp();
    AppDirectoriesPaths paths;
    paths.downloadsPath = home.path() + QStringLiteral("/Downloads");
    paths.databasePath = home.path() + QStringLiteral("/data");
    paths.cachePath = home.path() + QStringLiteral("/cache");
    paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
    context->setSystemPaths(paths);
    auto &registry = ServiceRegistry::instance();
    // The fixture keeps ownership of the client. The empty deleter lets the manager share the
    // pointer without destroying it, so the client has to outlive the manager's transfers.
    downloads = std::make_shared<DownloadManager>(
        std::shared_ptr<BaseHttpClient>(client.get(), [](BaseHttpClient *) {}), logger);
    registry.registerSingleton(downloads);
    screens = std::make_shared<FakeChannelScreens>();
    // The screens object exists either way, but a test that clears the flag before set-up runs
    // gets a registry without screens.
    if (withScreens)
        registry.registerSingleton<ChannelScreens>(screens);
    media = std::make_shared<FakePostMediaLoader>();
    registry.registerSingleton<PostMediaLoader>(media);
    store->setToast([this](const QString &text) { toasts.append(text); });
    setConnected(true);
}

void ChannelActionTest::TearDown()
{
    ActionTest::TearDown();
    // Drops the fixture's own reference before the event loop is pumped below.
    downloads.reset();
    // Transfers the queue had started end before the client goes.
    pumpFor(std::chrono::milliseconds(20));
}

// Adds the channel to the gateway only. The reference points into the gateway's model, so a test
// can adjust further fields in place.
ChannelActionTest::GatewayChannel &ChannelActionTest::serviceChannel(const QString &id,
                                                                     const QString &admin)
{
    GatewayChannel channel;
    channel.id = id;
    channel.admin = admin;
    channel.alias = id + QStringLiteral(" alias");
    channel.category = QStringLiteral("news");
    channel.languageCode = QStringLiteral("en");
    // Five years back, which leaves room for posts dated months ago that are still younger than
    // their channel.
    channel.createDate = clock.now().addYears(-5).toMSecsSinceEpoch();
    return gatewayChannels().addChannel(std::move(channel));
}

// A larger monthsAgo means an older post: 0 is the test clock's present and 3 is three calendar
// months before it. The author is the own account unless the test changes it through the returned
// reference.
ChannelActionTest::GatewayPost &ChannelActionTest::servicePost(const QString &id,
                                                               const QString &channelId,
                                                               int monthsAgo,
                                                               const QString &content)
{
    GatewayPost post;
    post.id = id;
    post.channelId = channelId;
    post.author = kServerId;
    post.createDate = clock.now().addMonths(-monthsAgo).toMSecsSinceEpoch();
    post.header = QStringLiteral("Header");
    post.content = content;
    return gatewayChannels().addPost(std::move(post));
}

// Writes the database row only; the store learns of it when an action loads it.
void ChannelActionTest::storeChannel(const QString &id, const QString &admin, qint64 postsCount,
                                     bool isDeleted)
{
    ChannelDO row;
    row.id = id;
    row.alias = id + QStringLiteral(" alias");
    row.admin = admin;
    row.postsCount = postsCount;
    row.isDeleted = isDeleted;
    row.color = QStringLiteral("4278190080");
    await(ChannelDAO().insert(row));
}

void ChannelActionTest::storePost(const QString &id, const QString &channelId, PostStatus status,
                                  qint64 createDate, const QString &content)
{
    PostDO row;
    row.id = id;
    row.channelId = channelId;
    // Null and empty differ here: a null content becomes "p1 text" for the id p1, while an empty
    // string is stored as it is.
    row.content = content.isNull() ? id + QStringLiteral(" text") : content;
    row.createDate = createDate;
    row.type = QStringLiteral("PUBLISHED");
    row.localStatus = enumText(status);
    await(PostDAO().insert(row));
}

std::vector<ChannelDO> ChannelActionTest::storedChannels()
{
    return await(ChannelDAO().getList());
}

std::optional<PostDO> ChannelActionTest::storedPost(const QString &id)
{
    return await(PostDAO().findById(id));
}

std::vector<PostDO> ChannelActionTest::storedPosts(const QString &channelId)
{
    return await(PostDAO().getPostsForChannel(channelId));
}

void ChannelActionTest::addChannelsEntry(int unreadCount)
{
    // The entry has to exist before its unread count can be set by id.
    ContactState entry = addContact(QString::fromLatin1(ContactListState::kChannelMetaContact),
                                    ContactType::META, QString());
    store->dispatch(SetUnreadCountReducer({ .id = entry.serverId, .count = unreadCount }));
}

int ChannelActionTest::channelsEntryUnread() const
{
    const auto entry = store->state().contactList.findById(
        QString::fromLatin1(ContactListState::kChannelMetaContact));
    // -100 means that the entry is missing, which keeps this case apart from a real count of 0.
    return entry ? (*entry)->unreadCount : -100;
}

namespace {
// Ignores the current state and puts the given one in its place, so a test can start from any
// channel state without running the actions that lead to it.
struct ReplaceChannelsReducer : ChannelsReducer
{
    ChannelListState next;
    std::optional<ChannelListState> reduce() const { return next; }
};
} // namespace

void ChannelActionTest::setChannels(ChannelListState slice)
{
    store->dispatch(ReplaceChannelsReducer({ .next = std::move(slice) }));
}

// Keeps the store's order. A channel without a held list and one with an empty list both give an
// empty result.
QStringList ChannelActionTest::postIds(const QString &channelId) const
{
    QStringList ids;
    if (const PostList *posts = channels().postsOf(channelId)) {
        for (const PostRef &post : *posts)
            ids.append(post->id);
    }
    return ids;
}

// Drops the common server part before comparing: "/api/server/channel/x" matches the prefix
// "channel" and is returned as "channel/x". Requests outside that part are skipped.
QStringList ChannelActionTest::requested(const QByteArray &method, const QString &prefix) const
{
    QStringList paths;
    const QString server = QStringLiteral("/api/server/");
    for (const GatewayRequest &request : gateway.requests(method)) {
        const QString path = request.path();
        if (!path.startsWith(server))
            continue;
        const QString rest = path.mid(server.size());
        if (rest.startsWith(prefix))
            paths.append(rest);
    }
    return paths;
}

// An id that was never started counts as finished, so this has to be called after the downloads
// have begun.
bool ChannelActionTest::waitForDownloads(const QStringList &ids)
{
    return pumpUntil([this, ids] {
        for (const QString &id : ids) {
            if (downloads->isDownloadInProgress(id))
                return false;
        }
        return true;
    });
}

QString ChannelActionTest::avatarsPath() const
{
    return context->systemPaths().avatarsPath;
}

QString ChannelActionTest::stickersPath() const
{
    return context->systemPaths().cachePath + QStringLiteral("/stickers");
}

// Needs at least one picture, because the first sticker is read as the lead. The returned state
// has the same ids as the pack on the gateway.
StickerPackState ChannelActionTest::serviceStickerPack(const QString &id,
                                                       const QList<QByteArray> &pictures)
{
    gateway::ServiceModel::StickerPack pack;
    pack.id = id;
    for (int i = 0; i < pictures.size(); ++i)
        pack.stickers.append({ uuidV1(), i == 0, pictures[i] });
    // Setting replaces the whole list, so the packs already there are read first and kept.
    QList<gateway::ServiceModel::StickerPack> packs = gateway.model().service().stickerPacks();
    packs.append(pack);
    gateway.model().service().setStickerPacks(packs);
    StickerPackState state;
    state.id = id;
    state.leadSticker = pack.stickers.first().id;
    for (const auto &sticker : pack.stickers)
        state.stickers.append(sticker.id);
    return state;
}

} // namespace vx::test
