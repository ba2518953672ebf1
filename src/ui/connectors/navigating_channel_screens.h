#pragma once

#include "actions/channels/channel_services.h"

namespace vx {

// The channel actions' screens over the window's navigators (NavigatorKeys of the service
// registry): the feed opens on the right panel, a finished post closes its editor there, the
// deletion of a channel is confirmed in its dialog over the window.
class NavigatingChannelScreens : public ChannelScreens
{
public:
    void openChannelFeed() override;
    void closePostEditor() override;
    QCoro::Task<std::optional<bool>>
    showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog) override;
};

} // namespace vx
