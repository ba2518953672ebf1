#pragma once

#include "mappers/enum_table.h"
#include "model/wire_enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace vx {

// The system permissions the program may ask for; it asks for the microphone and camera only.
VX_ENUM(SystemPermission, storage, manageExternalStorage, photos, camera, microphone, contacts,
        bluetoothConnect)

VX_ENUM(PermissionStatus, denied, granted, restricted, limited, permanentlyDenied, provisional)

// The platform's permission prompts. Only Windows asks; elsewhere access is never asked for.
class PermissionPlatform
{
public:
    virtual ~PermissionPlatform() = default;
    virtual bool asksPermissions() const = 0;
    virtual QCoro::Task<PermissionStatus> status(SystemPermission permission) = 0;
    // Asks the user; gives the status the answer left.
    virtual QCoro::Task<PermissionStatus> request(SystemPermission permission) = 0;
};

// The platform this program runs on. The systems it is built for (Linux) never ask.
PermissionPlatform &systemPermissionPlatform();

// Shows a short notice for the given time.
using PermissionToast = std::function<void(const QString &text, std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kPermissionToastDuration { 3000 };

// The resource's name in the current language ("camera", "microphone", ...).
QString permissionResourceName(SystemPermission permission);

// Whether the program may use the resource: true at once where nothing is asked; otherwise the
// current status, requested when not granted. A denied or permanently denied permission shows
// "Allow access to <resource> in application settings" for 3 s; any other refusal is silent.
QCoro::Task<bool> isAvailableNativeAction(SystemPermission permission, PermissionPlatform &platform,
                                          PermissionToast toast);

// Whether a call of that type may start: the microphone, and for a VIDEO call also the camera.
QCoro::Task<bool> isCallAvailable(CallType type, PermissionPlatform &platform,
                                  PermissionToast toast);

} // namespace vx
