#pragma once

#include "redux/reducer.h"
#include "utils/clock.h"

#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

// The route argument of the code screens "/checkAccessCode" and "/checkParentControlCode".
struct CheckAccessConnectorParams
{
    // Whether the screen may be left without the code.
    bool canLeave = false;
    // Run by the screen after it closed itself on the right code.
    std::function<void()> onSuccess;
};

// The program's lock: the one lock timer, and whether the access-code screen stands in front of
// what the program shows. While locked, what leaves the program (desktop notifications) must not
// show message texts: the notifications bridge asks isLocked().
class AppLock
{
public:
    ~AppLock();

    bool isLocked() const { return _locked; }
    void setLocked(bool locked) { _locked = locked; }

    // Arms the lock timer (replacing one that runs); `onTimeout` runs once when it fires.
    void arm(std::chrono::milliseconds after, std::function<void()> onTimeout);
    void disarm();
    bool isArmed() const { return _timer != nullptr; }

    // The registered lock; registered on first use.
    static std::shared_ptr<AppLock> instance();

private:
    std::unique_ptr<Timer> _timer;
    bool _locked = false;
};

// Locks the program at start and after it has stayed in the background for "lockDuration"
// seconds (negative: never). `suspend` arms the lock timer, `resume` stops it; otherwise a check:
// with `force` (and not already on the code screen) it locks, else `continuation` runs. Locking
// unregisters the hot keys and shows the access-code screen, which cannot be left; passing it
// registers them again and runs `continuation`. Without a code in use it passes at once.
struct LockAction : Action
{
    bool suspend = false;
    bool resume = false;
    bool force = false;
    // The code screen replaces every route instead of being pushed on top.
    bool replace = false;
    std::function<void()> continuation;
    QCoro::Task<std::optional<AppState>> reduce();
};

// What a secured piece of work is given.
struct SecuredWork
{
    // The protected work.
    std::function<void()> onSuccess;
    // The code screen replaces every route (and cannot be left).
    bool replace = false;
    // Without `replace`: the code screen may be left without the code.
    bool mayLeave = false;
};

// Runs work behind a code: when the code is in use, opens its screen on the root navigator with
// the work as its success callback; otherwise runs the work at once.
class AbstractHandleSecuredAction : public Action
{
public:
    explicit AbstractHandleSecuredAction(SecuredWork work)
        : _work(std::move(work))
    {
    }
    virtual ~AbstractHandleSecuredAction() = default;

    QCoro::Task<std::optional<AppState>> reduce();

    virtual QString routeName() const = 0;
    // Whether the code is in use under these settings.
    virtual bool _hasAccessCode(const SettingsState &settings) const = 0;

private:
    SecuredWork _work;
};

// Behind the access code ("accessCode" stored and "useAccessCode" on).
class HandleSecuredAction : public AbstractHandleSecuredAction
{
public:
    using AbstractHandleSecuredAction::AbstractHandleSecuredAction;
    QString routeName() const override { return QStringLiteral("/checkAccessCode"); }
    bool _hasAccessCode(const SettingsState &settings) const override;
};

// Behind the parental-control code ("parentControlCode" stored and "useParentControlCode" on).
class HandleParentSecuredAction : public AbstractHandleSecuredAction
{
public:
    using AbstractHandleSecuredAction::AbstractHandleSecuredAction;
    QString routeName() const override { return QStringLiteral("/checkParentControlCode"); }
    bool _hasAccessCode(const SettingsState &settings) const override;
};

// Opens a route of the root navigator behind the access code; the code screen may be left
// without opening it.
struct PushNamedSecuredAction : Action
{
    QString routeName;
    std::any arguments;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
