#pragma once

#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <functional>

namespace vx {

// Puts a channel's stored posts, newest first, into the state; an entry the state holds for the
// channel already (an empty one too) is left alone.
struct LoadLocalPostsAction : Action
{
    QString channelId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Hands the channel's stored posts whose text holds a link to `onSuccess`; the state stays.
struct LoadLocalPostsWithLinksAction : Action
{
    QString channelId;
    std::function<void(QList<PostState>)> onSuccess;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Loads older posts of a channel from the service into the state (not into the table), one
// calendar month per page: page 0 is the current month, page n the month n months before it.
// With posts held it goes on with the month before the oldest one. A run asks one month after
// the other until it has loaded 20 posts or there are no older ones: the service answers "not
// found", the month before the channel's creation is reached, or, while the creation is
// unknown, 24 months in a row came back empty.
//
// Each non-empty page calls `onComplete`, and so does each media file written for its posts.
// The end of the history calls `onNoMorePosts` (and leaves an empty entry for a channel that
// got no post in this run); a failed request calls `onFailure` and ends the run.
//
// One run per channel at a time: a dispatch while one runs for the channel asks nothing; it
// waits for that run and then calls once the callback of how the run ended (`onComplete` when
// older posts may remain).
struct LoadPostPagesAction : Action
{
    static constexpr int kPostsPerRun = 20;
    static constexpr int kMaxEmptyMonths = 24;

    ChannelState channel;
    std::function<void()> onComplete;
    std::function<void()> onNoMorePosts;
    std::function<void()> onFailure;
    int monthIndex = 0;
    int loadedCount = 0;
    bool hasMore = true;
    QCoro::Task<std::optional<AppState>> reduce();

private:
    void endOfHistory();
};

// Whole calendar months from `then` to `now`, both taken in local time.
int monthsBetween(const QDateTime &then, const QDateTime &now);

} // namespace vx
