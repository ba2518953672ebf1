#pragma once

#include "rtc/call_manager_state.h"

#include <QList>

#include <functional>
#include <optional>

namespace vx {

// The one observable holder of the current call's state. Each operation computes a new state
// from the current one and stores it; storing notifies the listeners, in the order they were
// added, unless the new state equals the old one.
class CallManagerStateNotifier
{
public:
    using Listener = std::function<void()>;

    const CallManagerState &value() const { return _value; }
    CallState callState() const { return _value.callState; }
    bool isAdmin() const { return _value.isAdmin; }
    std::optional<QString> callerId() const;
    bool hasCallbackRequests() const { return !_value.callbackRequests.empty(); }

    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

    struct InitCall
    {
        CallType callType = CallType::AUDIO;
        std::optional<QString> callerId;
        QList<ContactState> contacts;
        CallState callState = CallState::CONNECTING;
        CallMemberStatus memberStatus = CallMemberStatus::DIAL;
        ContactState ownContact;
        std::optional<QString> adminId;
    };
    const CallManagerState &initCall(const InitCall &call);
    const CallManagerState &setCallState(CallState state);
    // None when ignored: a contact that is not a member is added only as ACTIVE.
    std::optional<CallManagerState> setMemberState(const ContactState &contact,
                                                   CallMemberRef record, bool updateEntry = false);
    const CallManagerState &updateMembersCallStatus(const ContactMap<CallMemberStatus> &statuses);
    const CallManagerState &addMembers(const QList<ContactState> &contacts);
    const CallManagerState &removeMembers(const QList<ContactState> &contacts);
    void addVideoTrack(const QString &streamId);
    void removeVideoTrack(const QString &streamId);
    bool toggleMicrophoneMute();
    bool toggleCamera(bool fromScreenSharing = false);
    bool toggleScreenSharing(bool fromVideoCall = false);
    bool toggleMemberAudio(const ContactState &contact);
    void togglePinMember(const ContactState &contact);
    const CallManagerState &addCallbackRequest(const ContactState &contact, qint64 timeMs);
    const CallManagerState &deleteCallbackRequest(const ContactState &contact);
    const CallManagerState &clearCallbackRequests();
    const CallManagerState &reset();

private:
    const CallManagerState &store(CallManagerState next);
    void setVideoTrack(const QString &streamId, bool on);

    CallManagerState _value;
    QList<std::pair<int, Listener>> _listeners;
    int _nextListener = 0;
};

} // namespace vx
