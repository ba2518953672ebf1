/*
 * Derives new member records and display lists from existing ones, leaving its input unchanged.
 * One rank per member drives both the comparison of two records and the sorting of a list. The own
 * entry is kept apart from the members and joins them only in the list built for the grid.
 */
#include "rtc/call_manager_state.h"

namespace vx {

CallMemberRef CallMemberState::copy(const Changes &changes) const
{
    // Records are shared as const, so the change goes into a copy; a field left unset keeps its
    // value.
    auto next = std::make_shared<CallMemberState>(*this);
    if (changes.hasVideoTrack)
        next->hasVideoTrack = *changes.hasVideoTrack;
    if (changes.isMutedLocally)
        next->isMutedLocally = *changes.isMutedLocally;
    if (changes.isPinned)
        next->isPinned = *changes.isPinned;
    if (changes.status)
        next->status = *changes.status;
    return next;
}

namespace {

// 0 pinned, 1 video, 2 the rest.
int rank(const CallMemberState &member)
{
    // A pin outranks video: a pinned member without video still precedes an unpinned one with it.
    if (member.isPinned)
        return 0;
    return member.hasVideoTrack ? 1 : 2;
}

} // namespace

int CallMemberState::compareTo(const CallMemberState &other) const
{
    return rank(*this) - rank(other);
}

CallMembers CallManagerState::sorted(const CallMembers &members)
{
    CallMembers out;
    for (int group = 0; group <= 2; ++group) {
        for (const auto &[contact, record] : members) {
            if (rank(*record) == group)
                out.append(contact, record);
        }
    }
    return out;
}

CallMembers CallManagerState::fullMembers() const
{
    if (members.empty() || (cameraType == CameraType::NONE && !isScreenSharing) || !user)
        return members;
    // The own tile goes second, or right after the leading pinned members: A, B, C becomes A, own,
    // B, C, but with A and B pinned A, B, own, C.
    std::size_t at = 1;
    if (members[0].second->isPinned) {
        at = 0;
        while (at < members.size() && members[at].second->isPinned)
            ++at;
    }
    CallMembers out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i == at)
            out.append(user->first, user->second);
        out.append(members[i].first, members[i].second);
    }
    // With a single member, or all of them pinned, the loop ends before reaching the position.
    if (at >= members.size())
        out.append(user->first, user->second);
    return out;
}

bool CallManagerState::operator==(const CallManagerState &other) const
{
    return isMicrophoneMuted == other.isMicrophoneMuted && isAdmin == other.isAdmin
        && cameraType == other.cameraType && members == other.members
        && callState == other.callState && isScreenSharing == other.isScreenSharing
        && callbackRequests == other.callbackRequests;
}

CallType CallTypeHelper::fromString(const QString &name)
{
    return name == QLatin1String("AUDIO") ? CallType::AUDIO : CallType::VIDEO;
}

} // namespace vx
