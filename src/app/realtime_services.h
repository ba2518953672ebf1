#pragma once

#include "rtc/call_manager.h"
#include "rtc/sound_engine.h"
#include "services/notifications_bridge.h"
#include "ws/processors/realtime_state_actions.h"

#include <memory>

namespace vx {

class Logger;

// The contact actions of the realtime layer, dispatched through the store.
class DispatchingRealtimeStateActions : public RealtimeStateActions
{
public:
    // Completes when SynchronizeAction has run to its end.
    QCoro::Task<> synchronize(QDateTime from, QStringList messageIds) override;
    void updateContactsOnlineStatus() override;
    void typingSignal(QString chatId, QString senderId) override;
};

// Stand-ins until the sound engine, the call engine and the desktop notifications exist: each
// logs what it was asked and shows or plays nothing.
class LoggingSoundEngine : public SoundEngine
{
public:
    explicit LoggingSoundEngine(std::shared_ptr<Logger> logger);
    void playAlert(AudioAsset asset) override;

private:
    std::shared_ptr<Logger> _logger;
};

class LoggingCallManager : public CallManager
{
public:
    explicit LoggingCallManager(std::shared_ptr<Logger> logger);
    void hangup() override;
    void initCallIfExists() override;

private:
    std::shared_ptr<Logger> _logger;
};

class LoggingNotificationsBridge : public NotificationsBridge
{
public:
    explicit LoggingNotificationsBridge(std::shared_ptr<Logger> logger);
    void closeToasts(const QString &chatId) override;
    void setBadgesUnread() override;
    void setBadgesRead() override;
    void showIncomingMessage(const MessageDO &message, const ContactState &contact) override;
    void flashTaskbar() override;
    void setBadges(int totalUnread) override;

private:
    std::shared_ptr<Logger> _logger;
};

// Registers the realtime services after those they need: the sound engine, the call manager,
// the notifications bridge, the contact actions of the realtime layer and the message processor
// factory, which becomes the realtime connection's starter.
void registerRealtimeServices();

} // namespace vx
