#pragma once

#include "redux/state/channel_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// The channel deletion confirmation: the alias it shows and what its two buttons run. A button
// runs its procedure and then closes the dialog with true (confirm) or false (cancel).
struct DeleteChannelConfirmationDialog
{
    QString alias;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;
};

// What the channel actions ask of the screens. The window shell implements it over its two
// navigators; without one registered the actions skip the navigation and a deletion counts as
// cancelled.
class ChannelScreens
{
public:
    virtual ~ChannelScreens() = default;

    // Pushes "/channelFeed" on the right panel's navigator.
    virtual void openChannelFeed() = 0;
    // Pops the right panel's navigator: the post editor closes.
    virtual void closePostEditor() = 0;
    // Shows the dialog over the root navigator and gives the value it closed with (none when it
    // was dismissed).
    virtual QCoro::Task<std::optional<bool>>
    showDeleteChannelConfirmation(DeleteChannelConfirmationDialog dialog) = 0;
};

// Brings a post's missing media files into the media cache; `onMediaLoaded` runs once per file
// written. Returns when the downloads are started.
class PostMediaLoader
{
public:
    virtual ~PostMediaLoader() = default;
    virtual void loadPostMedia(PostState post, std::function<void()> onMediaLoaded) = 0;
};

} // namespace vx
