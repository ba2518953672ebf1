#include "app/desktop_notifications_bridge.h"

#include "app/desktop_icons.h"
#include "app/toast_content.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "format/text_utils.h"
#include "l10n/text_lookup.h"
#include "model/dto/message_do.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "system/logger.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

namespace vx {

namespace {

const QString kPopupSetting = QStringLiteral("enableIncomingMessagePopup");
const QString kReadKey = QStringLiteral("0");
const QString kGoToChatKey = QStringLiteral("1");
// The click on the notification itself.
const QString kDefaultKey = QStringLiteral("default");

} // namespace

DesktopNotificationsBridge::DesktopNotificationsBridge(Setup setup)
    : _setup(std::move(setup))
    , _notifications(_setup.bus)
    , _launcher(_setup.bus)
{
    connect(&_notifications, &DesktopNotifications::actionInvoked, this,
            &DesktopNotificationsBridge::onAction);
    connect(&_notifications, &DesktopNotifications::closed, this,
            [this](uint id, uint) { onClosed(id); });
}

DesktopNotificationsBridge::~DesktopNotificationsBridge() = default;

void DesktopNotificationsBridge::setWindow(QWindow *window, std::function<void()> quit)
{
    _window = window;
    _quit = std::move(quit);
}

void DesktopNotificationsBridge::noteOnce(bool &noted, const QString &text)
{
    if (noted)
        return;
    noted = true;
    // As an error: the release logs keep errors only, and this one is said once.
    if (_setup.logger)
        _setup.logger->e(text);
}

void DesktopNotificationsBridge::initToastNotifications(
    std::optional<bool> doInit, std::optional<nlohmann::ordered_json> settings)
{
    bool enabled = doInit.value_or(kIncomingMessagePopupDefault);
    if (settings && settings->is_object()) {
        const auto it = settings->find(kPopupSetting.toStdString());
        if (it != settings->end() && it->is_boolean())
            enabled = it->get<bool>();
    }
    if (!enabled) {
        // Shown notifications stay until the desktop closes them.
        _toastsReady = false;
        return;
    }
    if (!_launcher.update(0, true))
        noteOnce(_notedNoLauncher, QStringLiteral("No session bus: no launcher badge"));
    _toastsReady = true;
}

void DesktopNotificationsBridge::initSysTray(std::optional<bool> doInit)
{
    if (!doInit.value_or(true) || _trayReady)
        return;
    // Qt Widgets' tray needs a QApplication; a program without one has no tray.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())
        && QSystemTrayIcon::isSystemTrayAvailable()) {
        _systemTray = std::make_unique<QSystemTrayIcon>(trayIcon(false, callInProgress()));
        _systemTray->setToolTip(l10n::text(l10n::Key::appTitle));
        connect(_systemTray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The context menu opens by itself.
                    if (reason == QSystemTrayIcon::Trigger)
                        showWindowWithRepaint();
                });
        resetTrayMenu();
        _systemTray->show();
    } else {
        noteOnce(_notedNoTray,
                 QStringLiteral("The desktop shows no tray icons: closing the window ends the "
                                "program"));
    }
    _trayReady = true;
}

bool DesktopNotificationsBridge::isTrayIconVisible() const
{
    return _systemTray && _systemTray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopNotificationsBridge::resetTrayMenu()
{
    if (!_systemTray)
        return;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(l10n::text(l10n::Key::trayOpen), this,
                    &DesktopNotificationsBridge::showWindowWithRepaint);
    menu->addAction(l10n::text(l10n::Key::hideButton), this, [this] {
        if (_window)
            _window->hide();
    });
    menu->addSeparator();
    menu->addAction(l10n::text(l10n::Key::trayQuit), this, [this] {
        if (_quit)
            _quit();
    });
    _systemTray->setContextMenu(menu.get());
    _menu = std::move(menu);
}

void DesktopNotificationsBridge::showWindowWithRepaint()
{
    if (_window) {
        _window->show();
        _window->raise();
        _window->requestActivate();
    }
    if (_setup.store)
        _setup.store->dispatch(IncrementForceRepaintCounter());
}

void DesktopNotificationsBridge::showIncomingMessage(const MessageDO &row, const ContactState &)
{
    if (!_setup.store)
        return;
    const bool popup = _setup.store->state()
                           .settings.getValue<bool>(kPopupSetting)
                           .value_or(kIncomingMessagePopupDefault);
    if (!popup)
        return;
    try {
        const MessageState message = MessageState::fromModel(row);
        const Json &metadata = message.decodedMetadata();
        const auto localized = metadata.find("isLocalized");
        const bool isLocalized
            = localized != metadata.end() && localized->is_boolean() && localized->get<bool>();
        showToast(retrieveText(message.content, isLocalized), message);
    } catch (const std::exception &e) {
        if (_setup.logger)
            _setup.logger->e(QStringLiteral("Error due to show OS's popup notification"), e);
    }
}

std::optional<ContactState> DesktopNotificationsBridge::chat(const QString &chatId) const
{
    if (!_setup.store)
        return std::nullopt;
    const std::optional<ContactRef> found = _setup.store->state().contactList.findById(chatId);
    return found ? std::optional<ContactState>(**found) : std::nullopt;
}

void DesktopNotificationsBridge::showToast(const QString &text, const MessageState &message)
{
    if (!_toastsReady)
        return;
    const AppState &state = _setup.store->state();
    ToastInput input;
    input.message = message;
    input.text = text;
    if (_setup.localization && message.type)
        input.mark = _setup.localization->getMediaMessageMark(enumText(*message.type),
                                                              message.decodedMetadata());
    input.contacts = &state.contactList;
    // Behind an access code nobody may learn from the desktop who wrote, nor what.
    const bool locked = _setup.context && _setup.context->isLocked();
    const auto setting = [this](const char *key) {
        return _setup.context
            && _setup.context->getSetting<bool>(QString::fromLatin1(key)).value_or(false);
    };
    input.hideAuthor = locked || setting("hidePushAuthor");
    input.hideContent = locked || setting("hidePushContent");
    if (_setup.context && _setup.context->hasSystemPaths()) {
        input.avatarsPath = _setup.context->systemPaths().avatarsPath;
        input.appIcon = applicationIconFile(_setup.context->systemPaths().cachePath);
    }
    input.newMessage = l10n::text(l10n::Key::newMessage);
    input.justWroteInChat = l10n::text(l10n::Key::justWroteInChat);
    const ToastContent toast = buildToast(input);

    // At most one notification per chat.
    closeToasts(toast.chatId);
    DesktopNotification notification;
    notification.appName = l10n::text(l10n::Key::appTitle);
    notification.summary = toast.title;
    notification.body = toast.body.value_or(QString());
    notification.imagePath = toast.image;
    notification.actions = { kReadKey,     l10n::text(l10n::Key::readButton),
                             kGoToChatKey, l10n::text(l10n::Key::goToChat),
                             kDefaultKey,  QString() };
    notification.timeoutMs = _setup.toastTimeoutMs;
    const QString chatId = toast.chatId;
    const int closes = _closes.value(chatId);
    QPointer<DesktopNotificationsBridge> self(this);
    _notifications.notify(notification, [self, chatId, closes, message](std::optional<uint> id) {
        if (!self)
            return;
        if (!id) {
            self->noteOnce(self->_notedNoService,
                           QStringLiteral("No desktop notification service "
                                          "answers: no notifications"));
            return;
        }
        // The chat was read while the notification was on its way.
        if (self->_closes.value(chatId) != closes) {
            self->_notifications.close(*id);
            return;
        }
        self->_toasts[chatId].append(*id);
        self->_shown.insert(*id, Shown { chatId, message });
    });
}

void DesktopNotificationsBridge::closeToasts(const QString &chatId)
{
    if (!_toastsReady)
        return;
    ++_closes[chatId];
    for (uint id : _toasts.take(chatId)) {
        _shown.remove(id);
        _notifications.close(id);
    }
}

void DesktopNotificationsBridge::closeAllToasts()
{
    const QStringList chats = _toasts.keys();
    for (const QString &chatId : chats)
        closeToasts(chatId);
}

void DesktopNotificationsBridge::onAction(uint id, const QString &key)
{
    const auto it = _shown.constFind(id);
    if (it == _shown.constEnd())
        return;
    const Shown shown = *it;
    if (key == kReadKey) {
        // A chat that is gone is read nowhere: no other chat is marked read in its place.
        if (const std::optional<ContactState> contact = chat(shown.chatId);
            contact && _setup.confirmRead)
            _setup.confirmRead(*contact);
        return;
    }
    if (key == kGoToChatKey || key == kDefaultKey) {
        showConversation(shown.chatId, shown.message);
        if (key == kDefaultKey) {
            onClosed(id);
            _notifications.close(id);
        }
    }
}

void DesktopNotificationsBridge::onClosed(uint id)
{
    const auto it = _shown.find(id);
    if (it == _shown.end())
        return;
    QList<uint> &ofChat = _toasts[it->chatId];
    ofChat.removeAll(id);
    if (ofChat.isEmpty())
        _toasts.remove(it->chatId);
    _shown.erase(it);
}

void DesktopNotificationsBridge::showConversation(const QString &chatId,
                                                  const MessageState &message)
{
    const std::optional<ContactState> contact = chat(chatId);
    if (!contact)
        return;
    if (_setup.selectChat)
        _setup.selectChat(*contact, message);
    if (!_window)
        return;
    if (_window->visibility() == QWindow::Minimized)
        _window->showNormal();
    else if (!_window->isVisible())
        _window->show();
    _window->raise();
    _window->requestActivate();
}

bool DesktopNotificationsBridge::callInProgress() const
{
    return _setup.callState && _setup.callState() == CallState::CALL_IN_PROGRESS;
}

int DesktopNotificationsBridge::totalUnread() const
{
    if (!_setup.store)
        return 0;
    const AppState &state = _setup.store->state();
    const bool withChannels
        = state.settings.getValue<bool>(QStringLiteral("showChannelMetaContact")).value_or(false);
    return state.contactList.getTotalUnread(withChannels);
}

void DesktopNotificationsBridge::showTaskbarBadge(qint64 count)
{
    if (!_launcher.update(count, true))
        noteOnce(_notedNoLauncher, QStringLiteral("No session bus: no launcher badge"));
}

void DesktopNotificationsBridge::hideTaskbarBadge()
{
    // Cleared also during a call: the launcher has no call form of the badge.
    if (!_launcher.update(0, false))
        noteOnce(_notedNoLauncher, QStringLiteral("No session bus: no launcher badge"));
}

void DesktopNotificationsBridge::setBadgesUnread()
{
    showTaskbarBadge(totalUnread());
    setTrayUnread();
}

void DesktopNotificationsBridge::setBadges(int total)
{
    if (total > 0) {
        showTaskbarBadge(total);
        setTrayUnread();
    } else {
        setBadgesRead();
    }
}

void DesktopNotificationsBridge::setBadgesRead()
{
    hideTaskbarBadge();
    setTrayRead();
}

void DesktopNotificationsBridge::setTrayImage(bool unread)
{
    if (!_trayReady)
        return;
    _trayUnread = unread;
    if (_systemTray)
        _systemTray->setIcon(trayIcon(unread, callInProgress()));
}

void DesktopNotificationsBridge::setTrayUnread()
{
    setTrayImage(true);
}

void DesktopNotificationsBridge::setTrayRead()
{
    setTrayImage(false);
}

} // namespace vx
