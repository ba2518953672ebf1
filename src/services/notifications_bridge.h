#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

class MessageDO;
struct ContactState;

// Desktop notifications, the tray icon and the unread badges; the window shell implements it.
// Every platform failure costs a log line, never an exception in the caller.
class NotificationsBridge
{
public:
    // "enableIncomingMessagePopup" where the settings do not say: the settings tree's default.
    static constexpr bool kIncomingMessagePopupDefault = true;

    virtual ~NotificationsBridge() = default;

    // Whether desktop notifications are shown: "enableIncomingMessagePopup" of `settings`, else
    // `doInit`, else the default.
    virtual void initToastNotifications(std::optional<bool> /*doInit*/,
                                        std::optional<nlohmann::ordered_json> /*settings*/ = {})
    {
    }
    // Creates the tray icon once, unless `doInit` is false ("showTrayIcon" at start).
    virtual void initSysTray(std::optional<bool> /*doInit*/ = {}) { }
    // The tray menu in the current language.
    virtual void resetTrayMenu() { }
    // Whether our own tray icon is shown, so that a hidden window can be brought back.
    virtual bool isTrayIconVisible() const { return false; }

    // Closes every desktop notification kept for that chat.
    virtual void closeToasts(const QString &chatId) = 0;
    // Closes every desktop notification (at quit).
    virtual void closeAllToasts() { }
    // Shows the total unread count as the badge and the tray icon's unread form.
    virtual void setBadgesUnread() = 0;
    // Removes the badge and shows the tray icon's read form.
    virtual void setBadgesRead() = 0;
    // The tray icon's unread form only (a chat read on another device).
    virtual void setTrayUnread() { }
    // A desktop notification of a received message of `contact`'s chat, when the setting
    // "enableIncomingMessagePopup" is on.
    virtual void showIncomingMessage(const MessageDO &message, const ContactState &contact) = 0;
    // Flashes the taskbar entry where the platform has one and the settings ask for it.
    virtual void flashTaskbar() = 0;
    // The badges show this total of unread messages (none at 0).
    virtual void setBadges(int totalUnread) = 0;
};

} // namespace vx
