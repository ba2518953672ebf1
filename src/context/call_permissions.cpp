/*
 * Decides whether a call or another action may use a system resource, asking the user where the
 * platform has prompts. isCallAvailable runs isAvailableNativeAction for the resources a call
 * needs, and that function goes from the current status to a request and then to a notice. The
 * platform is held by reference across these waits, so it must outlive the task.
 */
#include "context/call_permissions.h"

#include "l10n/s.h"

namespace vx {

namespace {

// Linux and macOS grant the resources without a prompt of the program's own.
class UnaskedPermissionPlatform : public PermissionPlatform
{
public:
    bool asksPermissions() const override { return false; }
    QCoro::Task<PermissionStatus> status(SystemPermission) override
    {
        co_return PermissionStatus::granted;
    }
    QCoro::Task<PermissionStatus> request(SystemPermission) override
    {
        co_return PermissionStatus::granted;
    }
};

} // namespace

PermissionPlatform &systemPermissionPlatform()
{
    static UnaskedPermissionPlatform platform;
    return platform;
}

QString permissionResourceName(SystemPermission permission)
{
    switch (permission) {
    case SystemPermission::storage:
    case SystemPermission::manageExternalStorage:
        return S::storage();
    case SystemPermission::photos:
        return S::photos();
    case SystemPermission::camera:
        return S::camera();
    case SystemPermission::microphone:
        return S::microphone();
    case SystemPermission::contacts:
        return S::contacts();
    case SystemPermission::bluetoothConnect:
        return S::bluetooth();
    }
    return {};
}

QCoro::Task<bool> isAvailableNativeAction(SystemPermission permission, PermissionPlatform &platform,
                                          PermissionToast toast)
{
    if (!platform.asksPermissions())
        co_return true;
    PermissionStatus status = co_await platform.status(permission);
    // The answer replaces the first status: denied followed by a granted request gives true, and
    // no notice is shown.
    if (status != PermissionStatus::granted)
        status = co_await platform.request(permission);
    if (status == PermissionStatus::granted)
        co_return true;
    // Only granted counts as access, so restricted, limited and provisional also end in false, but
    // without a notice. An empty toast skips the notice and leaves the result unchanged.
    if ((status == PermissionStatus::denied || status == PermissionStatus::permanentlyDenied)
        && toast) {
        toast(S::permissionDenied(permissionResourceName(permission)), kPermissionToastDuration);
    }
    co_return false;
}

QCoro::Task<bool> isCallAvailable(CallType type, PermissionPlatform &platform,
                                  PermissionToast toast)
{
    if (!platform.asksPermissions())
        co_return true;
    const bool microphone
        = co_await isAvailableNativeAction(SystemPermission::microphone, platform, toast);
    // A refused microphone ends the check here: the camera is not asked for, and one call attempt
    // shows at most one notice.
    if (!microphone)
        co_return false;
    if (type == CallType::VIDEO)
        co_return co_await isAvailableNativeAction(SystemPermission::camera, platform, toast);
    co_return true;
}

} // namespace vx
