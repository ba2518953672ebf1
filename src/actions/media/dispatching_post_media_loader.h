#pragma once

#include "actions/channels/channel_services.h"

namespace vx {

// Loads the media of posts the channel actions show through LoadPostMediaContentAction.
class DispatchingPostMediaLoader : public PostMediaLoader
{
public:
    void loadPostMedia(PostState post, std::function<void()> onMediaLoaded) override;
};

} // namespace vx
