#pragma once

#include "model/dto/file_data.h"
#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

// Publishes a post in the channel selected when it starts (a later switch of the selection does
// not move it): with files, a post is reserved for them and they are uploaded one after the
// other, the last answer bringing the finished post. The post is stored, shown in its channel
// and lifts the chats list's channels entry; the post editor closes. Without a connection it
// sends nothing. The first failure stops it: `onFailure` runs once.
struct CreatePostAction : Action
{
    QString header;
    QString content;
    std::optional<QList<FileData>> files;
    std::function<void(const FileData &)> onFileUploaded;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Deletes a post on the service, then from the state and the table.
struct DeletePostAction : Action
{
    PostState post;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Likes or dislikes a post of a subscribed channel; the same reaction again takes it back. The
// post shows its new status at once (an unread post is read by then: the channel and the chats
// list's channels entry count one unread post less); the service's answer brings the counters
// and the reaction caches. In any other channel (own ones too) it only says that a subscription
// is needed.
struct PostReactionAction : Action
{
    PostState post;
    // LIKED or DISLIKED.
    PostStatus reaction = PostStatus::LIKED;
    QCoro::Task<std::optional<AppState>> reduce();

    // READ when the reaction is the post's status already, else the reaction.
    PostStatus newStatus() const;
};

// Tells the service that the posts were seen. In a subscribed channel the channel's unread count
// and the chats list's channels entry go down by the number of those posts that were unread.
// The answered counters are applied as by RefreshPostsAction.
struct ViewPostsAction : Action
{
    QList<PostState> postsToUpdate;
    ChannelState channel;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Fetches the current counters of the posts: each held post takes the answered views, likes and
// dislikes and turns from unread to read (a reaction stays); the rows of subscribed and own
// channels follow.
struct RefreshPostsAction : Action
{
    QList<PostState> postsToUpdate;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
