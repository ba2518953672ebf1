#pragma once

#include "actions/media/abstract_load_media_content_action.h"
#include "redux/state/channel_state.h"

#include <functional>

namespace vx {

// The media files of a post, in the order of its media map. When the first value has no id
// (posts of older versions), every file takes its map key as id.
QList<MediaFile> getPostMedia(const PostState &post);

// Loads the media of a post that is not in the cache yet: the channel feed dispatches it when a
// post becomes visible, the post pages for each post they store. Changes no state.
class LoadPostMediaContentAction : public AbstractLoadMediaContentAction
{
public:
    struct Params
    {
        PostState post;
        // Called once after each media file written.
        std::function<void()> onMediaLoaded;
    };
    explicit LoadPostMediaContentAction(Params params);

    QCoro::Task<std::optional<AppState>> reduce();

protected:
    QCoro::Task<> onSuccessHandler(QString path) override;
    // A post keeps media the service no longer holds as it is.
    void onNotFoundHandler() override { }

private:
    PostState _post;
    std::function<void()> _onMediaLoaded;
};

} // namespace vx
