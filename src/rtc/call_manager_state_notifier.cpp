/*
 * Turns each operation on the call into a changed copy of the whole state and passes it to store,
 * the one place where the held state is replaced and listeners are told. Operations that name an
 * unknown member either skip it or return before storing. Member records are replaced and not
 * edited, so a state someone copied earlier stays as it was. Changes of pin or video also sort the
 * members again, which keeps the display order in step with the flags.
 */
#include "rtc/call_manager_state_notifier.h"

namespace vx {

std::optional<QString> CallManagerStateNotifier::callerId() const
{
    // Only the other members are searched, so a call started by the own user gives none.
    for (const auto &[contact, record] : _value.members) {
        if (record->isCaller)
            return contact.serverId;
    }
    return std::nullopt;
}

int CallManagerStateNotifier::addListener(Listener listener)
{
    // Ids count up and are not reused after a removal, so an old id cannot remove a later
    // listener.
    _listeners.append({ _nextListener, std::move(listener) });
    return _nextListener++;
}

void CallManagerStateNotifier::removeListener(int id)
{
    _listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

const CallManagerState &CallManagerStateNotifier::store(CallManagerState next)
{
    // The comparison has to come before the move, which overwrites the old state. The new state is
    // stored even when it compares equal, so a difference in the own entry alone is kept without
    // telling anyone.
    const bool changed = !(next == _value);
    _value = std::move(next);
    if (changed) {
        // A listener may remove itself while it is told.
        const auto listeners = _listeners;
        // The copy fixes who is told in this round: a listener added meanwhile waits for the next
        // change, and one removed by another listener is still called.
        for (const auto &entry : listeners)
            entry.second();
    }
    // This refers to the held state, so if a listener stored another one, the caller sees that
    // later state.
    return _value;
}

const CallManagerState &CallManagerStateNotifier::initCall(const InitCall &call)
{
    const bool video = call.callType == CallType::VIDEO;
    auto own = std::make_shared<CallMemberState>();
    own->status = CallMemberStatus::ACTIVE;
    own->hasVideoTrack = video;
    own->isMe = true;
    CallMembers members;
    for (const ContactState &contact : call.contacts) {
        // A contact listed twice gets one record, at its first position.
        if (members.contains(contact))
            continue;
        auto record = std::make_shared<CallMemberState>();
        record->status = call.memberStatus;
        record->isCaller = call.callerId && contact.serverId == *call.callerId;
        record->isAdmin = call.adminId && contact.serverId == *call.adminId;
        members.append(contact, std::move(record));
    }
    // Starting from the current state carries the microphone mute and the callback requests over
    // into the new call.
    CallManagerState next = _value;
    next.isAdmin = call.adminId && call.ownContact.serverId == *call.adminId;
    next.cameraType = video ? CameraType::FRONTAL : CameraType::NONE;
    next.isScreenSharing = false;
    next.user = std::make_pair(call.ownContact, CallMemberRef(std::move(own)));
    next.callState = call.callState;
    next.members = std::move(members);
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::setCallState(CallState state)
{
    CallManagerState next = _value;
    next.callState = state;
    return store(std::move(next));
}

std::optional<CallManagerState>
CallManagerStateNotifier::setMemberState(const ContactState &contact, CallMemberRef record,
                                         bool updateEntry)
{
    // A late status for someone who has already left must not bring them back; only ACTIVE shows
    // that the contact really is in the call. The record must not be null.
    if (!_value.members.contains(contact) && record->status != CallMemberStatus::ACTIVE)
        return std::nullopt;
    CallManagerState next = _value;
    // Updating the entry moves the member to the end and stores the new contact: A, B, C with A
    // updated becomes B, C, A. Otherwise the place and the stored contact stay, and only the
    // record changes.
    if (updateEntry) {
        next.members.remove(contact);
        next.members.append(contact, std::move(record));
    } else {
        next.members.set(contact, std::move(record));
    }
    return store(std::move(next));
}

const CallManagerState &
CallManagerStateNotifier::updateMembersCallStatus(const ContactMap<CallMemberStatus> &statuses)
{
    CallManagerState next = _value;
    for (const auto &[contact, status] : statuses) {
        // Contacts that are not members are skipped. A found member gets a new record even if its
        // status is the same, so listeners are told in that case too.
        if (const CallMemberRef *record = next.members.find(contact))
            next.members.set(contact, (*record)->copy({ .status = status }));
    }
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::addMembers(const QList<ContactState> &contacts)
{
    CallManagerState next = _value;
    // A contact who is already a member keeps its place but starts again with a default record, in
    // DIAL and with no flags set.
    for (const ContactState &contact : contacts)
        next.members.set(contact, std::make_shared<CallMemberState>());
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::removeMembers(const QList<ContactState> &contacts)
{
    CallManagerState next = _value;
    for (const ContactState &contact : contacts)
        next.members.remove(contact);
    return store(std::move(next));
}

void CallManagerStateNotifier::setVideoTrack(const QString &streamId, bool on)
{
    // The stream id is looked up as a member's server id.
    const std::ptrdiff_t i = _value.members.indexOf(streamId);
    if (i < 0)
        return;
    CallManagerState next = _value;
    // These refer to the held state and not to `next`, so they stay valid while the record in
    // `next` is replaced.
    const auto &[contact, record] = _value.members[static_cast<std::size_t>(i)];
    next.members.set(contact, record->copy({ .hasVideoTrack = on }));
    // Sorting starts from the current order: with A and B on video and C without, A losing its
    // track gives B, A, C.
    next.members = CallManagerState::sorted(next.members);
    store(std::move(next));
}

void CallManagerStateNotifier::addVideoTrack(const QString &streamId)
{
    setVideoTrack(streamId, true);
}

void CallManagerStateNotifier::removeVideoTrack(const QString &streamId)
{
    setVideoTrack(streamId, false);
}

bool CallManagerStateNotifier::toggleMicrophoneMute()
{
    CallManagerState next = _value;
    next.isMicrophoneMuted = !next.isMicrophoneMuted;
    return store(std::move(next)).isMicrophoneMuted;
}

bool CallManagerStateNotifier::toggleCamera(bool fromScreenSharing)
{
    CallManagerState next = _value;
    // Coming from screen sharing, the camera ends up on whatever it was before; otherwise it
    // flips.
    next.cameraType = next.cameraType == CameraType::NONE || fromScreenSharing ? CameraType::FRONTAL
                                                                               : CameraType::NONE;
    return store(std::move(next)).cameraType != CameraType::NONE;
}

bool CallManagerStateNotifier::toggleScreenSharing(bool fromVideoCall)
{
    CallManagerState next = _value;
    next.isScreenSharing = !next.isScreenSharing;
    // The camera is set to FRONTAL whether sharing was just turned on or off.
    if (fromVideoCall)
        next.cameraType = CameraType::FRONTAL;
    return store(std::move(next)).isScreenSharing;
}

bool CallManagerStateNotifier::toggleMemberAudio(const ContactState &contact)
{
    const CallMemberRef *record = _value.members.find(contact);
    if (!record)
        return false;
    CallManagerState next = _value;
    // Worked out before storing, because `record` points into the held state that store replaces.
    const bool muted = !(*record)->isMutedLocally;
    next.members.set(contact, (*record)->copy({ .isMutedLocally = muted }));
    store(std::move(next));
    return muted;
}

void CallManagerStateNotifier::togglePinMember(const ContactState &contact)
{
    const CallMemberRef *record = _value.members.find(contact);
    if (!record)
        return;
    CallManagerState next = _value;
    next.members.set(contact, (*record)->copy({ .isPinned = !(*record)->isPinned }));
    // A newly pinned member goes behind those already pinned: with A pinned, pinning C in A, B, C
    // gives A, C, B.
    next.members = CallManagerState::sorted(next.members);
    store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::addCallbackRequest(const ContactState &contact,
                                                                     qint64 timeMs)
{
    CallManagerState next = _value;
    // A repeated request from the same contact replaces the time and keeps its place in the list.
    next.callbackRequests.set(contact, timeMs);
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::deleteCallbackRequest(const ContactState &contact)
{
    CallManagerState next = _value;
    next.callbackRequests.remove(contact);
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::clearCallbackRequests()
{
    CallManagerState next = _value;
    next.callbackRequests = {};
    return store(std::move(next));
}

const CallManagerState &CallManagerStateNotifier::reset()
{
    // Callback requests outlive the call and go only through deleteCallbackRequest or
    // clearCallbackRequests. The own entry stays too, but fullMembers returns an empty list once
    // the members are gone.
    CallManagerState next = _value;
    next.isMicrophoneMuted = false;
    next.cameraType = CameraType::NONE;
    next.callState = CallState::FREE;
    next.members = {};
    return store(std::move(next));
}

} // namespace vx
