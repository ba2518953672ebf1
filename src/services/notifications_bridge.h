#pragma once

#include <QString>

namespace vx {

// Desktop notifications, the tray icon and the unread badges; the interface layer implements it.
class NotificationsBridge
{
public:
    virtual ~NotificationsBridge() = default;

    // Closes every desktop notification kept for that chat.
    virtual void closeToasts(const QString &chatId) = 0;
    // Shows the total unread count as the badge and the tray icon's unread form.
    virtual void setBadgesUnread() = 0;
    // Removes the badge and shows the tray icon's read form.
    virtual void setBadgesRead() = 0;
};

} // namespace vx
