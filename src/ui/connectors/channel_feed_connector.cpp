/*
 * Feeds the screen of the selected channel: it turns store state into a view model, builds post
 * rows from it and sends the user's actions to the dispatcher. Each change of the view model
 * rebuilds the rows through updateRows(), and stateChanged() tells the view to read the getters
 * again. Posts seen on screen are gathered in PostCollectors, which report them in batches under
 * one shared lock, so a view report and a refresh do not overlap. Paging waits for a timer that
 * scrolling restarts. Callbacks that may outlive the connector test _alive first.
 */
#include "actions/channels/channel_values.h"
#include "actions/media/post_media_content_action.h"
#include "format/text_utils.h"
#include "http/base/async_lock.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "services/services.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/connectors/media_content_connectors.h"
#include "utils/clock.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace vx {

// Returns nullopt when no channel is selected or the store holds no list for it, which differs
// from an empty list, a channel known to have no posts. The posts are copied so that the reaction
// caches can be laid over them without changing the store.
std::optional<QList<PostState>> feedPosts(const ChannelListState &channels)
{
    if (!channels.selectedChannel)
        return std::nullopt;
    const PostList *stored = channels.postsOf((*channels.selectedChannel)->id);
    if (!stored)
        return std::nullopt;
    QList<PostState> posts;
    posts.reserve(stored->size());
    for (const PostRef &post : *stored) {
        PostState copy = *post;
        // The like is looked up first, so an id found in both caches comes out as LIKED; an id in
        // neither keeps the status stored with the post.
        if (channels.likesCache.contains(copy.id))
            copy.localStatus = PostStatus::LIKED;
        else if (channels.dislikesCache.contains(copy.id))
            copy.localStatus = PostStatus::DISLIKED;
        posts << copy;
    }
    return posts;
}

PostCollector::PostCollector(Report report, std::shared_ptr<AsyncLock> lock, QObject *parent)
    : QObject(parent)
    , _report(std::move(report))
    , _lock(std::move(lock))
    , _timer(Clock::instance().createTimer(true))
{
    connect(_timer.get(), &Timer::timeout, this, &PostCollector::flush);
}

PostCollector::~PostCollector() = default;

bool PostCollector::contains(const QString &postId) const
{
    // Compares ids only, while add() compares whole posts. After a post's counters change, this
    // still finds the older entry, yet add() takes the new one in beside it.
    return std::any_of(_posts.cbegin(), _posts.cend(),
                       [&](const PostState &post) { return post.id == postId; });
}

void PostCollector::add(const PostState &post)
{
    // A post whose counters changed in the store is a new element.
    if (_posts.contains(post))
        return;
    _posts << post;
    changed();
}

QList<PostState> PostCollector::take()
{
    // Stopping the timer and emptying the list go together: a timeout left running would fire for
    // posts that have already been handed out.
    _timer->stop();
    return std::exchange(_posts, {});
}

void PostCollector::changed()
{
    // Each added post starts the quiet period again, so a steady scroll puts off the report until
    // kBatch posts are waiting. At that size the batch goes out at once, with the timer left
    // stopped.
    _timer->stop();
    if (_posts.size() >= kBatch)
        flush();
    else if (!_posts.isEmpty())
        _timer->start(kQuiet);
}

namespace {

// Everything is taken by value because flush() does not wait: the lock, the callback and the posts
// must live in this coroutine's frame even if the collector is destroyed meanwhile. The guard
// stays in scope across the second co_await, which holds the lock until the report has ended.
QCoro::Task<> reportLocked(std::shared_ptr<AsyncLock> lock, PostCollector::Report report,
                           QList<PostState> posts)
{
    AsyncLock::Guard guard = co_await lock->acquire();
    co_await report(std::move(posts));
}

} // namespace

void PostCollector::flush()
{
    // The list is emptied before the lock is acquired, so posts added while an earlier report is
    // running form a new batch, and contains() no longer finds those already handed over.
    QList<PostState> posts = take();
    if (posts.isEmpty())
        return;
    reportLocked(_lock, _report, std::move(posts));
}

ChannelFeedConnector::ChannelFeedConnector(AppStore *store,
                                           std::shared_ptr<ChannelDispatcher> dispatcher,
                                           Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _dispatcher(std::move(dispatcher))
    , _player(AudioPlayerActions::of(_dispatcher))
    , _navigator(navigator)
    , _callBar(new CallStatusBarConnector(store, optionalService<CallManager>(), this))
    , _posts(new PostRowsModel(this))
    , _lock(std::make_shared<AsyncLock>())
    , _pageTimer(Clock::instance().createTimer(true))
{
    // Connected before connectToStore() so that no view model change is missed; the direct
    // updateRows() below fills the rows from the first state whether or not a signal came.
    connect(this, &ConnectorBase::viewModelChanged, this, &ChannelFeedConnector::updateRows);
    connect(_pageTimer.get(), &Timer::timeout, this, &ChannelFeedConnector::loadPage);
    connectToStore();
    updateRows();
    // The callbacks hold the channel they were made for; the feed's later channel does not move
    // a report.
    const std::optional<ChannelState> channel = viewModel().channel;
    std::shared_ptr<ChannelDispatcher> d = _dispatcher;
    // Needs the view model, so it comes after connectToStore(). The channel's admin gets no view
    // collector, which is why each use of _viewed tests it for null. The role is read once here
    // and later changes do not add or remove the collector.
    if (!viewModel().isAdmin) {
        _viewed = new PostCollector(
            [d, channel](QList<PostState> posts) -> QCoro::Task<> {
                // The empty task comes from an inner lambda so that the outer one stays a plain
                // function. As a coroutine it would read d and channel through the closure, which
                // has to outlive it.
                if (!channel)
                    return []() -> QCoro::Task<> {
                        co_return;
                    }();
                return d->run(
                    ViewPostsAction { .postsToUpdate = std::move(posts), .channel = *channel });
            },
            _lock, this);
    }
    _refresh = new PostCollector(
        [d](QList<PostState> posts) {
            return d->run(RefreshPostsAction { .postsToUpdate = std::move(posts) });
        },
        _lock, this);
}

ChannelFeedConnector::~ChannelFeedConnector()
{
    _dispatcher->run(UnselectChannelReducer {});
    // Reported at once, outside the lock and whatever their number.
    if (_viewed && viewModel().channel) {
        // A collector does not flush when it is destroyed, so waiting views are taken out here.
        // Posts waiting in _refresh are simply dropped.
        QList<PostState> pending = _viewed->take();
        if (!pending.isEmpty())
            _dispatcher->run(ViewPostsAction { .postsToUpdate = std::move(pending),
                                               .channel = *viewModel().channel });
    }
}

ChannelFeedViewModel ChannelFeedConnector::factory(const AppState &state) const
{
    const ChannelListState &channels = state.channelList;
    ChannelFeedViewModel model {
        .common = state.common,
        .channel = std::nullopt,
        .posts = feedPosts(channels),
        .isAdmin = false,
        .isSubscribed = false,
        .scrollAccel
        = state.settings.getValue<bool>(QStringLiteral("enableScrollAccel")).value_or(false)
    };
    if (channels.selectedChannel) {
        const ChannelState &channel = **channels.selectedChannel;
        model.channel = channel;
        // A channel without a known admin counts as someone else's, so the owner's actions stay
        // hidden until the id is there and matches.
        model.isAdmin = channel.admin && *channel.admin == state.user.serverId;
        model.isSubscribed = channels.isSubscribed(channel.id);
    }
    return model;
}

void ChannelFeedConnector::updateRows()
{
    std::vector<PostRow> rows;
    if (const auto &posts = viewModel().posts) {
        rows.reserve(std::size_t(posts->size()));
        for (const PostState &post : *posts)
            rows.push_back(PostRow::of(post));
    }
    // Without posts the rows are empty and this clears the model, so rows of an earlier list do
    // not stay on screen.
    _posts->update(std::move(rows));
    Q_EMIT stateChanged();
}

QString ChannelFeedConnector::alias() const
{
    return hasChannel() ? viewModel().channel->alias.value_or(QString()) : QString();
}
QString ChannelFeedConnector::initials() const
{
    return hasChannel() ? viewModel().channel->collapsedAlias() : QString();
}
QColor ChannelFeedConnector::channelColor() const
{
    // fromRgba() keeps the alpha byte, which plain QColor(QRgb) ignores, so a stored colour must
    // carry its alpha; the fallback is opaque.
    return QColor::fromRgba(hasChannel() ? viewModel().channel->color.value_or(0xff5b8edcu)
                                         : 0xff5b8edcu);
}
QString ChannelFeedConnector::avatarPath() const
{
    if (!hasChannel())
        return {};
    // The file is looked up on each call: the path is empty while the picture is not in the cache
    // and appears on a later read, once it is there.
    const auto path = channelAvatarPath(viewModel().channel->avatarId);
    return path && QFileInfo::exists(*path) ? *path : QString();
}
QString ChannelFeedConnector::subscribers() const
{
    const qint64 count = hasChannel() ? viewModel().channel->subscribersCount.value_or(0) : 0;
    return S::channelInfoSubscribers() + QStringLiteral(": ") + numberToSeparatedString(count);
}
bool ChannelFeedConnector::isDeleted() const
{
    return hasChannel() && viewModel().channel->isDeleted.value_or(false);
}
bool ChannelFeedConnector::playerShown() const
{
    return viewModel().common.playerState != AudioPlayerStatus::STOPPED;
}
bool ChannelFeedConnector::subscribeShown() const
{
    // Both buttons are hidden while a change is running. A deleted channel can no longer be
    // subscribed to, but unsubscribeShown() does not test for deletion, so a subscriber can still
    // leave it.
    return hasChannel() && !isOwner() && !_processing && !isSubscribed() && !isDeleted();
}
bool ChannelFeedConnector::unsubscribeShown() const
{
    return hasChannel() && !isOwner() && !_processing && isSubscribed();
}

// Returns a copy, so callers can go on using the post after a dispatch has replaced the list. Rows
// outside 0 to size - 1 give nullopt, as does a feed without posts.
std::optional<PostState> ChannelFeedConnector::postAt(int row) const
{
    const auto &posts = viewModel().posts;
    if (!posts || row < 0 || row >= posts->size())
        return std::nullopt;
    return posts->at(row);
}

void ChannelFeedConnector::postsScrolled(int lastVisibleIndex)
{
    const auto &posts = viewModel().posts;
    if (!posts)
        return;
    const qsizetype count = posts->size();
    // A negative index stands for no visible row and is passed on as nullopt.
    if (!channel_load::wantsPage(lastVisibleIndex < 0 ? std::nullopt
                                                      : std::optional<int>(lastVisibleIndex),
                                 count, _requestedCount))
        return;
    // Set when the request is scheduled, not when the page arrives, so the next scroll is judged
    // against the length this request was made for.
    _requestedCount = count;
    // A new request replaces a pending one and starts the delay again.
    _pageTimer->stop();
    _pageTimer->start(kPageDelay);
}

void ChannelFeedConnector::loadPage()
{
    // The timer fires after a delay, and the channel may have been unselected since the scroll.
    if (!hasChannel())
        return;
    setLoadStatus(channel_load::kLoading);
    std::weak_ptr<bool> alive = _alive;
    // Builds one callback for each outcome, with the status it should set bound in. Each holds the
    // weak pointer, so a page that ends after the feed has closed changes nothing.
    auto status = [this, alive](QString value) {
        return [this, alive, value] {
            if (alive.lock())
                setLoadStatus(value);
        };
    };
    _dispatcher->run(LoadPostPagesAction { .channel = *viewModel().channel,
                                           .onComplete = status(channel_load::kIdle),
                                           .onNoMorePosts = status(channel_load::kNoMore),
                                           .onFailure = status(channel_load::kFailed) });
}

void ChannelFeedConnector::setLoadStatus(const QString &status)
{
    if (_loadStatus == status)
        return;
    _loadStatus = status;
    Q_EMIT stateChanged();
}

void ChannelFeedConnector::reloadMediaIfNeeded(const PostState &post)
{
    // The row found every thumbnail when it was built: nothing to look at again.
    const int row = _posts->indexOf(post.id);
    // An empty string in the row's media marks a thumbnail not found when the row was built. A
    // post without a row gives -1 and goes on to the check of the files.
    if (row >= 0 && !_posts->rows()[row].media.contains(QString()))
        return;
    const QList<MediaFile> media = getPostMedia(post);
    const bool missing = std::any_of(media.cbegin(), media.cend(), [](const MediaFile &file) {
        // A file without a cache path is not counted as missing, so it does not start a load on
        // its own.
        const auto path = mediaCachePath(file, false, false);
        return path && !QFileInfo::exists(*path);
    });
    // One load per post at a time.
    if (!missing || _mediaLoading.contains(post.id))
        return;
    _mediaLoading.insert(post.id);
    // No captures here: the closure is gone after this statement, while parameters live on in the
    // coroutine's frame. The post is copied for the same reason, as the caller's reference may not
    // last.
    [](ChannelFeedConnector *self, std::weak_ptr<bool> alive, std::shared_ptr<ChannelDispatcher> d,
       PostState post) -> QCoro::Task<> {
        // Copied first, because the post is moved away on the next line and its id is needed after
        // the wait.
        const QString id = post.id;
        co_await d->loadPostMedia(std::move(post));
        if (!alive.lock())
            co_return;
        self->_mediaLoading.remove(id);
        // The thumbnails are files: the rows look again.
        self->updateRows();
    }(this, _alive, _dispatcher, post);
}

void ChannelFeedConnector::postVisible(int row, double fraction)
{
    const std::optional<PostState> post = postAt(row);
    if (!post || fraction <= 0)
        return;
    // Comes before the test for deletion, so a deleted channel still gets its missing media but
    // reports no views and refreshes no posts.
    reloadMediaIfNeeded(*post);
    if (_viewed && !isDeleted() && post->localStatus == PostStatus::UNREAD)
        _viewed->add(*post);
    if (isDeleted())
        return;
    // A post still waiting as viewed is not queued for a refresh as well. An unread post seen by a
    // subscriber thus goes to _viewed, while one already read, or one seen by the admin, goes to
    // _refresh.
    if ((_viewed && _viewed->contains(post->id)) || _refresh->contains(post->id))
        return;
    _refresh->add(*post);
}

void ChannelFeedConnector::like(int row)
{
    if (!reactionsShown())
        return;
    if (std::optional<PostState> post = postAt(row))
        _dispatcher->run(PostReactionAction { .post = *post, .reaction = PostStatus::LIKED });
}

void ChannelFeedConnector::openMedia(int row, const QString &mediaId)
{
    const std::optional<PostState> post = postAt(row);
    if (!post)
        return;
    const MediaViewerParams params = mediaViewerParams(getPostMedia(*post), mediaId);
    // The viewer's list may leave out some of the post's media, so it opens only if the tapped id
    // is really in it.
    const bool shown
        = std::any_of(params.mediaFiles.cbegin(), params.mediaFiles.cend(),
                      [&mediaId](const MediaFile &file) { return file.id == mediaId; });
    if (!shown)
        return;
    pushMediaViewer(params, this, [this] {
        // Queued so that the rows are rebuilt from the event loop and not inside the viewer's
        // callback. By then new thumbnails may be on disk for the rows to find.
        QMetaObject::invokeMethod(this, &ChannelFeedConnector::updateRows, Qt::QueuedConnection);
    });
}

QString ChannelFeedConnector::postLink(const QString &channelsWebViewUrl, const QString &postId)
{
    // No slash is added before "post/", so the base must end with one: "base/" and id 7 give
    // "base/post/7".
    return channelsWebViewUrl + QStringLiteral("post/") + postId;
}

QVariantList ChannelFeedConnector::postActions(int row) const
{
    if (!postAt(row))
        return {};
    auto entry = [](const char *key, const QString &title, const char *icon) {
        return QVariantMap { { QStringLiteral("key"), QString::fromLatin1(key) },
                             { QStringLiteral("title"), title },
                             { QStringLiteral("icon"), QString::fromLatin1(icon) } };
    };
    QVariantList actions { entry("copy", S::copyButton(), "copy_20"),
                           entry("share", S::share(), "share_20") };
    // The keys must match those tested in runPostAction(), which checks ownership again before it
    // deletes.
    if (isOwner())
        actions << entry("remove", S::removeButton(), "trash_20");
    return actions;
}

void ChannelFeedConnector::runPostAction(int row, const QString &key)
{
    const std::optional<PostState> post = postAt(row);
    if (!post)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (key == QLatin1String("copy") && clipboard) {
        clipboard->setText(post->content.value_or(QString()));
    } else if (key == QLatin1String("share") && clipboard) {
        clipboard->setText(postLink(viewModel().common.remoteConfig->channelsWebViewUrl, post->id));
        if (store())
            store()->showToast(S::copyToClipboard());
    } else if (key == QLatin1String("remove") && isOwner()) {
        _dispatcher->run(DeletePostAction { .post = *post });
    }
}

void ChannelFeedConnector::changeSubscription(bool subscribe)
{
    if (!hasChannel() || _processing)
        return;
    // Raised before the dispatch, so that if the action completes during run(), the reset in done
    // comes last and the buttons return.
    _processing = true;
    Q_EMIT stateChanged();
    std::weak_ptr<bool> alive = _alive;
    auto done = [this, alive] {
        if (!alive.lock())
            return;
        _processing = false;
        Q_EMIT stateChanged();
    };
    if (subscribe) {
        SubscribeChannelAction action;
        action.channel = *viewModel().channel;
        action.onComplete = done;
        _dispatcher->run(std::move(action));
    } else {
        UnsubscribeChannelAction action;
        action.channel = *viewModel().channel;
        action.onComplete = done;
        _dispatcher->run(std::move(action));
    }
}

void ChannelFeedConnector::subscribe()
{
    changeSubscription(true);
}
void ChannelFeedConnector::unsubscribe()
{
    changeSubscription(false);
}

void ChannelFeedConnector::createPost()
{
    if (_navigator && createPostShown())
        _navigator->pushNamed(QStringLiteral("/createPost"));
}

void ChannelFeedConnector::openProfile()
{
    if (_navigator && hasChannel())
        _navigator->pushNamed(QStringLiteral("/channelProfile"), *viewModel().channel);
}

void ChannelFeedConnector::startPlayer(const QString &id, const QString &path)
{
    _player.start(id, path);
}
void ChannelFeedConnector::stopPlayer()
{
    _player.stop();
}
void ChannelFeedConnector::close()
{
    popLater(_navigator);
}
void ChannelFeedConnector::pauseResumePlayer()
{
    _player.pauseResume();
}

} // namespace vx
