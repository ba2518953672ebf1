/*
 * Passes a post and its callback to the store as an action. When the store is not ready the
 * request is dropped, and onMediaLoaded is not called for it.
 */
#include "actions/media/dispatching_post_media_loader.h"

#include "actions/media/post_media_content_action.h"
#include "modules/service_registry.h"
#include "redux/store.h"

namespace vx {

void DispatchingPostMediaLoader::loadPostMedia(PostState post, std::function<void()> onMediaLoaded)
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<AppStore>())
        return;
    registry.get<AppStore>()->dispatch(LoadPostMediaContentAction(
        { .post = std::move(post), .onMediaLoaded = std::move(onMediaLoaded) }));
}

} // namespace vx
