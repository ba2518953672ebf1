#include "actions/media/dispatching_post_media_loader.h"

#include "actions/media/post_media_content_action.h"
#include "redux/store.h"
#include "services/services.h"

namespace vx {

void DispatchingPostMediaLoader::loadPostMedia(PostState post, std::function<void()> onMediaLoaded)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        return;
    store->dispatch(LoadPostMediaContentAction(
        { .post = std::move(post), .onMediaLoaded = std::move(onMediaLoaded) }));
}

} // namespace vx
