/*
 * Looks up the right panel's navigator anew on each call through the optional NavigatorKeys
 * service, so opening the feed and closing the editor do nothing without it, while the delete
 * confirmation goes straight to its dialog.
 */
#include "ui/connectors/navigating_channel_screens.h"

#include "services/navigator_keys.h"
#include "services/services.h"
#include "ui/connectors/find_channel_dialogs.h"

namespace vx {

namespace {

Navigator *rightPanel()
{
    const auto keys = optionalService<NavigatorKeys>();
    return keys ? keys->nested() : nullptr;
}

} // namespace

void NavigatingChannelScreens::openChannelFeed()
{
    if (Navigator *navigator = rightPanel())
        navigator->pushNamed(QStringLiteral("/channelFeed"));
}

void NavigatingChannelScreens::closePostEditor()
{
    if (Navigator *navigator = rightPanel())
        navigator->pop();
}

QCoro::Task<std::optional<bool>>
NavigatingChannelScreens::showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog)
{
    return showDeleteChannelConfirmationDialog(std::move(dialog));
}

} // namespace vx
