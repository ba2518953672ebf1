#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace vx {

class AppStore;
class AppActivity;

// What a suspend or a resume asks of the layers that own it: the update check and the focus of
// the input fields. The layers that own them bind it; without a binding they are skipped.
class LifecycleDuties
{
public:
    virtual ~LifecycleDuties() = default;
    // Checks whether an update is ready to be installed.
    virtual void checkIsUpdateReady() = 0;
    // Takes the focus from the composer and the list search field.
    virtual void unfocusInputs() = 0;
    // Gives the composer its focus back when the open conversation is on top.
    virtual void focusComposer() = 0;
};

enum class LifecycleState { Resumed, Inactive, Paused, Detached };

// Suspends the app when the main window loses the focus or is minimised and resumes it when it
// comes back. A suspend marks the app suspended, arms the app lock's timer, restarts the selected
// chat's unread count, and 30 s later (still suspended) sends the own status offline. A resume
// clears the mark, confirms what was read in the open chat, clears expired history and stops the
// lock timer (with an account), checks for an update, sends the own status online and gives the
// composer its focus back. The suspend steps run at most once between two resumes.
class LifecycleObserver : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAwayDelay { 30000 };

    LifecycleObserver(std::shared_ptr<AppStore> store, std::shared_ptr<AppActivity> activity,
                      std::shared_ptr<LifecycleDuties> duties = nullptr);
    ~LifecycleObserver() override;

    // The window shell reports the window's state: focus or restore as Resumed, focus loss or
    // minimising as Detached.
    void didChangeAppLifecycleState(LifecycleState state);

    bool isSuspendGuardOpen() const { return !_suspended; }

private:
    void resume();
    void suspend();
    void sendOwnStatus(bool offline);

    std::shared_ptr<AppStore> _store;
    std::shared_ptr<AppActivity> _activity;
    std::shared_ptr<LifecycleDuties> _duties;
    // Completed once the suspend steps have started; open again after every resume.
    bool _suspended = false;
    std::unique_ptr<Timer> _awayTimer;
};

} // namespace vx
