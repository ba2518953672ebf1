#pragma once

#include "actions/channels/channel_services.h"

namespace vx {

// The channel actions' screens over the window's navigators (NavigatorKeys of the service
// registry): the feed opens on the right panel, a finished post closes its editor there. The
// deletion of a channel is confirmed on the channel's profile, which is not built yet: until
// then it counts as cancelled.
class NavigatingChannelScreens : public ChannelScreens
{
public:
    void openChannelFeed() override;
    void closePostEditor() override;
    QCoro::Task<std::optional<bool>>
    showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog) override;
};

} // namespace vx
