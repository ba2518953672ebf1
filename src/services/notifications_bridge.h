#pragma once

#include <QString>

namespace vx {

class MessageDO;
struct ContactState;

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
    // A desktop notification of a received message, when the setting
    // "enableIncomingMessagePopup" is on.
    virtual void showIncomingMessage(const MessageDO &message, const ContactState &contact) = 0;
    // Flashes the taskbar entry where the platform has one and the settings ask for it.
    virtual void flashTaskbar() = 0;
    // The badges show this total of unread messages (none at 0).
    virtual void setBadges(int totalUnread) = 0;
};

} // namespace vx
