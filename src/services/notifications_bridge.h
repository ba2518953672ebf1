#pragma once

#include <QString>

namespace vx {

// The desktop's notification surfaces: the unread badge, the tray icon and the message toasts.
// The interface layer implements it; callers reach it through the service registry and do
// without it while none is registered.
class NotificationsBridge
{
public:
    virtual ~NotificationsBridge() = default;

    // Shows the total unread count of the contact list as the badge and the tray's unread icon.
    virtual void setBadgesUnread() = 0;
    // Removes the badge (kept while a call runs) and shows the tray's read icon.
    virtual void setBadgesRead() = 0;
    // Closes every desktop notification kept for the chat.
    virtual void closeToasts(const QString &chatId) = 0;
};

} // namespace vx
