/*
 * Fills the state with a channel's posts from the table or, month by month, from the service, and
 * picks out stored posts with links for a caller. A page run asks for one month at a time and
 * dispatches what it got before asking for the next. Runs share a table of the channels being
 * loaded, so a second dispatch for a channel waits for the first and then calls its own callback.
 * Going on from held posts relies on their order, newest first.
 */
#include "actions/channels/post_loading_actions.h"

#include "actions/channels/channel_services.h"
#include "actions/channels/channel_values.h"
#include "db/dao/post_dao.h"
#include "format/text_utils.h"
#include "http/channel_http_api.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/async_event.h"
#include "utils/clock.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace vx {

namespace {

// How a page loading run ended.
enum class RunEnd { More, NoMore, Failed };

// A running page loading run of one channel: a dispatch for the channel while it runs waits for
// it and reports how it ended.
struct PageRun
{
    AsyncEvent ended;
    // More stands unless another end is recorded, as when a run stops because it has loaded enough
    // posts.
    RunEnd end = RunEnd::More;
};

// The channels whose pages are being loaded.
QHash<QString, std::shared_ptr<PageRun>> &runningLoads()
{
    static QHash<QString, std::shared_ptr<PageRun>> runs;
    return runs;
}

// Marks a channel as loading for as long as it lives; ending it wakes those who wait.
class LoadingMark
{
public:
    explicit LoadingMark(QString id)
        : _id(std::move(id))
        , _run(std::make_shared<PageRun>())
    {
        runningLoads().insert(_id, _run);
    }
    ~LoadingMark()
    {
        // The entry goes before the waiters wake, so one that dispatches again at once starts a
        // new run instead of finding this ended one. Waiters hold the run by their own pointer and
        // can still read its end.
        runningLoads().remove(_id);
        _run->ended.complete();
    }
    LoadingMark(const LoadingMark &) = delete;
    LoadingMark &operator=(const LoadingMark &) = delete;

    void endWith(RunEnd end) { _run->end = end; }

private:
    QString _id;
    std::shared_ptr<PageRun> _run;
};

QList<PostState> statesOf(const std::vector<PostDO> &rows)
{
    QList<PostState> posts;
    posts.reserve(qsizetype(rows.size()));
    for (const PostDO &row : rows)
        posts.append(PostState::fromModel(row));
    return posts;
}

} // namespace

int monthsBetween(const QDateTime &then, const QDateTime &now)
{
    // Only year and month count, not the day: 30 November 2023 to 1 February 2024 gives 12 + 2 -
    // 11 = 3, and 31 January to 1 February gives 1.
    const QDate from = then.toLocalTime().date();
    const QDate to = now.toLocalTime().date();
    return (to.year() - from.year()) * 12 + to.month() - from.month();
}

QCoro::Task<std::optional<AppState>> LoadLocalPostsAction::reduce()
{
    if (channelList().postsOf(channelId))
        co_return std::nullopt;
    const std::vector<PostDO> rows = co_await PostDAO().getPostsForChannel(channelId);
    store().dispatch(AddPostsReducer({ .channelId = channelId, .posts = statesOf(rows) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadLocalPostsWithLinksAction::reduce()
{
    std::vector<PostDO> rows;
    // A failed read is logged and ends here without calling `onSuccess`, while a read without
    // matches hands it an empty list.
    try {
        rows = co_await PostDAO().getPostsWithLinks(channelId);
    } catch (...) {
        logError(std::current_exception());
        co_return std::nullopt;
    }
    QList<PostState> withLinks;
    for (const PostState &post : statesOf(rows)) {
        if (post.content && linkRegExp().match(*post.content).hasMatch())
            withLinks.append(post);
    }
    if (onSuccess)
        onSuccess(std::move(withLinks));
    co_return std::nullopt;
}

void LoadPostPagesAction::endOfHistory()
{
    hasMore = false;
    if (loadedCount == 0)
        store().dispatch(AddPostsReducer({ .channelId = channel.id, .posts = QList<PostState>() }));
    call(onNoMorePosts);
}

QCoro::Task<std::optional<AppState>> LoadPostPagesAction::reduce()
{
    const QString channelId = channel.id;
    if (const std::shared_ptr<PageRun> running = runningLoads().value(channelId)) {
        // One run per channel: this one takes the running run's posts and its end.
        co_await running->ended;
        switch (running->end) {
        case RunEnd::More:
            call(onComplete);
            break;
        case RunEnd::NoMore:
            call(onNoMorePosts);
            break;
        case RunEnd::Failed:
            call(onFailure);
            break;
        }
        co_return std::nullopt;
    }
    // No co_await lies between the lookup above and this mark, so two dispatches on one thread
    // cannot both start a run.
    LoadingMark loading(channelId);
    const QDateTime now = Clock::instance().now();
    // The last held post is the oldest: if it is from March and now is May, the index becomes 2 +
    // 1 = 3, which is February. With nothing held the index stays as set.
    if (const PostList *held = channelList().postsOf(channelId); held && !held->isEmpty())
        monthIndex = monthsBetween(held->last()->createDate, now) + 1;
    // The page of the channel's creation month is its oldest one.
    const std::optional<int> oldestPage = channel.createDate
        ? std::optional<int>(monthsBetween(*channel.createDate, now))
        : std::nullopt;
    int emptyMonths = 0;
    bool failed = false;
    while (loadedCount < kPostsPerRun && hasMore && !failed) {
        // With a creation month 5 months back, pages 0 to 5 may be asked and index 6 ends the run,
        // however many were empty; the count of empty months decides only without that date.
        if (oldestPage ? monthIndex > *oldestPage : emptyMonths >= kMaxEmptyMonths) {
            loading.endWith(RunEnd::NoMore);
            endOfHistory();
            break;
        }
        // Fresh for each request, so an earlier answer cannot pass for this one; the callbacks
        // fill them during the wait.
        std::optional<QList<PostResponse>> page;
        bool noMore = false;
        const FailureCallback onError
            = [this, &failed](std::exception_ptr error, const QStringList &stack) {
                  failed = true;
                  call(onFailure);
                  logError(error, stack);
              };
        const SuccessCallback<QList<PostResponse>> onPage = [&page](QList<PostResponse> posts) {
            page = std::move(posts);
        };
        NoMorePostsCases cases { .onNoMorePosts = [&noMore] {
            noMore = true;
        } };
        co_await ChannelHttpApi::getPosts(channelId, monthIndex, onError, onPage, std::move(cases));
        if (noMore) {
            loading.endWith(RunEnd::NoMore);
            endOfHistory();
            break;
        }
        if (!page) {
            loading.endWith(RunEnd::Failed);
            break;
        }
        // Whole pages are counted, so a run can pass the limit: 15 posts and then 30 make 45.
        loadedCount += int(page->size());
        ++monthIndex;
        if (page->isEmpty()) {
            ++emptyMonths;
            continue;
        }
        emptyMonths = 0;
        QList<PostState> posts;
        for (const PostResponse &response : *page)
            posts.append(postStateOf(response));
        store().dispatch(AddPostsReducer({ .channelId = channelId, .posts = posts }));
        if (const std::shared_ptr<PostMediaLoader> media = optionalService<PostMediaLoader>()) {
            for (const PostState &post : posts)
                media->loadPostMedia(post, onComplete);
        }
        call(onComplete);
    }
    co_return std::nullopt;
}

} // namespace vx
