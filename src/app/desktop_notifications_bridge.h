#pragma once

#include "app/desktop_bus.h"
#include "model/app_enums.h"
#include "redux/state/contact_state.h"
#include "redux/state/message_state.h"
#include "services/notifications_bridge.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QWindow;

namespace vx {

class AppContextHolder;
class AppStore;
class LocalizationManager;
class Logger;

// The desktop outside the window on Linux: notifications through org.freedesktop.Notifications,
// the tray icon (QSystemTrayIcon) with its menu, and the launcher's unread badge. The taskbar
// overlay, its flashing and the dock label belong to other systems and do nothing here. Where no
// notification service or tray exists, the program goes on and the log says so once.
class DesktopNotificationsBridge : public QObject, public NotificationsBridge
{
    Q_OBJECT
public:
    struct Setup
    {
        QDBusConnection bus;
        std::shared_ptr<AppStore> store;
        std::shared_ptr<AppContextHolder> context;
        std::shared_ptr<LocalizationManager> localization;
        std::shared_ptr<Logger> logger;
        // The call engine's state; none: no call.
        std::function<CallState()> callState;
        // "Read": dispatches ConfirmReadMessageAction for the chat.
        std::function<void(const ContactState &chat)> confirmRead;
        // "Go to chat": dispatches SelectContactAction with the message to bring into view.
        std::function<void(const ContactState &chat, const MessageState &message)> selectChat;
        // How long a notification stays (the short duration).
        int toastTimeoutMs = 5000;
    };

    explicit DesktopNotificationsBridge(Setup setup);
    ~DesktopNotificationsBridge() override;

    // The main window, and how the tray's "End" ends the program even when closing would only
    // hide the window.
    void setWindow(QWindow *window, std::function<void()> quit);

    void initToastNotifications(std::optional<bool> doInit,
                                std::optional<nlohmann::ordered_json> settings = {}) override;
    void initSysTray(std::optional<bool> doInit = {}) override;
    void resetTrayMenu() override;
    bool isTrayIconVisible() const override;

    void closeToasts(const QString &chatId) override;
    void closeAllToasts() override;
    void setBadgesUnread() override;
    void setBadgesRead() override;
    void setTrayUnread() override;
    void setTrayRead();
    void showIncomingMessage(const MessageDO &message, const ContactState &contact) override;
    void flashTaskbar() override { }
    void setBadges(int totalUnread) override;

    bool toastsReady() const { return _toastsReady; }
    bool trayReady() const { return _trayReady; }
    QSystemTrayIcon *systemTray() const { return _systemTray.get(); }
    QMenu *trayMenu() const { return _menu.get(); }
    // The notification ids shown for a chat.
    QList<uint> toastsOf(const QString &chatId) const { return _toasts.value(chatId); }
    // Whether the tray icon shows the unread form.
    bool trayShowsUnread() const { return _trayUnread; }

private:
    struct Shown
    {
        QString chatId;
        MessageState message;
    };

    void showToast(const QString &text, const MessageState &message);
    void onAction(uint id, const QString &key);
    void onClosed(uint id);
    void showConversation(const QString &chatId, const MessageState &message);
    void showWindowWithRepaint();
    void showTaskbarBadge(qint64 count);
    void hideTaskbarBadge();
    void setTrayImage(bool unread);
    bool callInProgress() const;
    int totalUnread() const;
    std::optional<ContactState> chat(const QString &chatId) const;
    void noteOnce(bool &noted, const QString &text);

    Setup _setup;
    DesktopNotifications _notifications;
    LauncherEntry _launcher;
    QPointer<QWindow> _window;
    std::function<void()> _quit;
    std::unique_ptr<QSystemTrayIcon> _systemTray;
    std::unique_ptr<QMenu> _menu;
    bool _toastsReady = false;
    bool _trayReady = false;
    bool _trayUnread = false;
    QHash<QString, QList<uint>> _toasts;
    QHash<uint, Shown> _shown;
    // Counts the closes of each chat's toasts: a toast whose id comes after a close is closed.
    QHash<QString, int> _closes;
    bool _notedNoService = false;
    bool _notedNoTray = false;
    bool _notedNoLauncher = false;
};

} // namespace vx
