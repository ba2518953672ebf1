#pragma once

#include "rtc/gst/gst_media_engine.h"
#include "rtc/server_mixing_call_manager.h"

#include <functional>
#include <memory>

namespace vx {

class AppStore;

// What the call manager shows of a call: the call screen and the clipboard. Headless programs
// leave them empty.
struct CallScreens
{
    std::function<void()> show;
    // Closes the expanded member view and the call screen where they are open.
    std::function<void()> close;
    std::function<void(const QString &)> copyToClipboard;
    // The chooser of the screen or window to share: the source's id, empty when none was chosen.
    std::function<QCoro::Task<QString>(std::shared_ptr<DesktopCapturer>)> chooseScreenSource;
};

// The program around the call manager, over the store.
class StoreCallHost : public CallHost
{
public:
    StoreCallHost(std::shared_ptr<AppStore> store, CallScreens screens);

    bool isConnected() const override;
    ContactState ownContact() const override;
    std::optional<ContactState> findContact(const QString &serverId) const override;
    QCoro::Task<bool> mayCall(CallType callType) override;
    void toast(const QString &text) override;
    void saveCallRecord(AddCallMessageAction record) override;
    void showCallScreen() override;
    void closeCallScreens() override;
    void showCallbackRequests() override;
    void copyToClipboard(const QString &text) override;

private:
    std::shared_ptr<AppStore> _store;
    CallScreens _screens;
};

// How the program's calls open media: those of the environment (GstMediaOptions), unless a test
// driver set other options before the program's start-up made its call manager.
GstMediaOptions programMediaOptions();
void setProgramMediaOptions(GstMediaOptions options);

// The call manager of the program over the registered store, logger factory, sound engine and
// context holder, with webrtcbin as its media engine and the call-manager REST service.
std::shared_ptr<ServerMixingCallManager>
makeCallManager(CallScreens screens, GstMediaOptions media = programMediaOptions());

} // namespace vx
