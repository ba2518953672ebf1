#pragma once

#include "rtc/call_manager_state.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vx {

// Participants of one call, the user included.
inline constexpr int kCallMemberLimit = 10;

// The ARGB colours of the hang-up and accept buttons.
inline constexpr QRgb kHangupColor = 0xFFDE3C5A;
inline constexpr QRgb kAcceptColor = 0xFF21B490;

// One control of the call's buttons bar as the current call state shows it.
struct CallBarControl
{
    // An icon name of the icon table ("call_end_32").
    QString icon;
    // The dialog background behind the icon (a control that is on).
    bool hasBackground = false;
    QString tooltip;
    bool enabled = true;
    bool operator==(const CallBarControl &) const = default;
};

// What the buttons bar shows for one call state; it keeps no state of its own.
struct CallButtonsBar
{
    bool isIncomingCall = false;
    // Incoming or restored: the accept button stands beside the hang-up one.
    bool isAcceptAvailable = false;
    int width = 330;
    CallBarControl addMember;
    CallBarControl screenSharing;
    CallBarControl camera;
    CallBarControl microphone;
    // How many members the selector may still add.
    int maxNewMembers = 0;
    bool operator==(const CallButtonsBar &) const = default;

    static CallButtonsBar of(const CallManagerState &state);
};

// The action buttons of one member's tile, in the order they are shown.
enum class MemberButton { maximize, pin, localMute, kick, callBack, remove, minimize };

struct MemberButtonEntity
{
    MemberButton kind = MemberButton::maximize;
    QString icon;
    QString text;
    bool operator==(const MemberButtonEntity &) const = default;
};

// Maximize for every member but a busy one; pin, local mute and (for the call's admin) kick for
// the others; call back and remove for a busy member. Icons end in _20 on a small tile, else _24.
QList<MemberButtonEntity> buildButtonEntities(const CallMemberState &member, bool userIsAdmin,
                                              bool isViewMini = false);

// The one button of the expanded member view.
MemberButtonEntity minimizeButtonEntity();

} // namespace vx
