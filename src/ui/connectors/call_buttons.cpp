/*
 * Translates call and member states into plain descriptions of buttons: icon name, text, and
 * whether a control is highlighted or enabled. The functions keep nothing between calls, so the
 * same state and language give equal results that can be compared with operator==. One function
 * covers the whole buttons bar, the others the buttons on a member's tile and in the expanded
 * view.
 */
#include "ui/connectors/call_buttons.h"

#include "l10n/text_lookup.h"

namespace vx {

CallButtonsBar CallButtonsBar::of(const CallManagerState &state)
{
    using l10n::Key;
    CallButtonsBar bar;
    bar.isIncomingCall = state.callState == CallState::INCOMING_CALL;
    bar.isAcceptAvailable = bar.isIncomingCall || state.callState == CallState::RESTORED;
    bar.width = bar.isAcceptAvailable ? 390 : 330;
    const int others = int(state.members.size());
    // One place is reserved for the user: with 3 others, 10 - 1 - 3 = 6 may be added. The clamp
    // keeps the number from going negative.
    bar.maxNewMembers = qMax(0, kCallMemberLimit - 1 - others);
    const bool adding
        = state.callState == CallState::DIAL || state.callState == CallState::CALL_IN_PROGRESS;
    // Enabled only while dialling or in progress and with fewer than 9 others, so a full call
    // disables the button just when maxNewMembers reaches 0.
    bar.addMember = { QStringLiteral("add_contact_32"), false, l10n::text(Key::groupCallAddMember),
                      adding && others < kCallMemberLimit - 1 };
    const bool sharing = state.isScreenSharing;
    bar.screenSharing
        = { sharing ? QStringLiteral("screen_sharing_stop_32") : QStringLiteral("screen_share_32"),
            sharing, l10n::text(sharing ? Key::screenSharingStop : Key::screenSharing), true };
    const bool camera = state.cameraType != CameraType::NONE;
    bar.camera = { camera ? QStringLiteral("camera_32") : QStringLiteral("camera_crossed_32"),
                   camera, QString(), true };
    const bool muted = state.isMicrophoneMuted;
    bar.microphone
        = { muted ? QStringLiteral("microphone_crossed_32") : QStringLiteral("microphone_32"),
            muted, QString(), true };
    return bar;
}

QList<MemberButtonEntity> buildButtonEntities(const CallMemberState &member, bool userIsAdmin,
                                              bool isViewMini)
{
    using l10n::Key;
    const QString size = isViewMini ? QStringLiteral("_20") : QStringLiteral("_24");
    // Icon names are a base plus the size suffix, so "pin" becomes "pin_20" on a small tile.
    const auto entity = [&size](MemberButton kind, const char *icon, Key text) {
        return MemberButtonEntity { kind, QLatin1String(icon) + size, l10n::text(text) };
    };
    QList<MemberButtonEntity> out;
    // Checked first, so a busy member gets just these two buttons whatever the other flags say.
    if (member.status == CallMemberStatus::BUSY) {
        out << entity(MemberButton::callBack, "call", Key::groupCallCallBack)
            << entity(MemberButton::remove, "black_list", Key::groupCallRemoveMember);
        return out;
    }
    out << entity(MemberButton::maximize, "arrow_expand", Key::groupCallExpand);
    if (member.isMe)
        return out;
    out << (member.isPinned ? entity(MemberButton::pin, "pin_crossed", Key::unpinButton)
                            : entity(MemberButton::pin, "pin", Key::pinButton));
    // The kind is the same in both states; only the icon and text tell whether a press mutes or
    // unmutes.
    out << (member.isMutedLocally
                ? entity(MemberButton::localMute, "microphone_crossed", Key::micUnmuteLocally)
                : entity(MemberButton::localMute, "microphone", Key::micMuteLocally));
    if (userIsAdmin)
        out << entity(MemberButton::kick, "call_end", Key::groupCallKickMember);
    return out;
}

MemberButtonEntity minimizeButtonEntity()
{
    return { MemberButton::minimize, QStringLiteral("arrow_collapse_20"),
             l10n::text(l10n::Key::groupCallCollapse) };
}

} // namespace vx
