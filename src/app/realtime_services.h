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

// The call manager with the call screens of the root navigator and the system clipboard.
std::shared_ptr<CallManager> makeAppCallManager();
// The sound engine over Qt Multimedia, with the alerts from the packaged sounds.
std::shared_ptr<SoundEngine> makeSoundEngine();
// The desktop's notifications, tray and launcher badge on the session bus.
std::shared_ptr<NotificationsBridge> makeNotificationsBridge();

// Registers the realtime services after those they need: the sound engine, the call manager,
// the notifications bridge, the contact actions of the realtime layer and the message processor
// factory, which becomes the realtime connection's starter.
void registerRealtimeServices();

} // namespace vx
