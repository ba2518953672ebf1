#pragma once

#include <QCoro/QCoroTask>

namespace vx {

// The steps of a signed-in start that the realtime layer and the window shell carry out. The
// start-up and the registration call them through this interface; the layers that own them bind
// it. Without a binding (a headless run) the steps are skipped.
class StartupHooks
{
public:
    virtual ~StartupHooks() = default;

    // Registers the server-message processors with the realtime connection.
    virtual void initMessageProcessors() = 0;
    // Starts the realtime connection when the client is authorized; completes when it ran.
    virtual QCoro::Task<> startCommunication() = 0;
    // The tray icon (by "showTrayIcon") and the window geometry of the row "layout".
    virtual void initDesktopSpecific() = 0;
};

} // namespace vx
