#pragma once

#include "l10n/keys.h"
#include "model/wire/rtc.h"
#include "model/wire_enums.h"
#include "rtc/call_engine.h"
#include "rtc/call_manager_state_notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace vx {

struct ContactState;

// Where a call signal comes from and when the service made it.
struct CallSignal
{
    // The chat the signal names: its sender, that is the other person of a person call, a
    // member of a group call, or the own user from another device. Empty for what the media
    // server sends (offers, candidates).
    QString chatId;
    QDateTime date;
};

// The call an engine holds, which signals are matched against.
struct CurrentCall
{
    // The person or group chat of the call.
    QString chatId;
    // Every member, the own user included.
    QStringList members;
    // When the service set the call up (for an incoming call the handshake's date): a signal
    // made before belongs to an earlier call.
    QDateTime since;
};

// The word after a count of call members: "member", or the plural form the count takes.
l10n::Key callMembersWord(qsizetype count);

// The call engine, as the actions and the call signals reach it; the calls layer implements it.
// The signal operations apply a signal only to the call it belongs to (isOfCurrentCall): one of
// no current call is dropped before the engine sees it.
class CallManager
{
public:
    virtual ~CallManager() = default;

    // Ends, declines or cancels the running call and tells the service.
    virtual void hangup() = 0;
    // Asks the service for a call of this user and hangs it up, rings it again or restores it.
    virtual void initCallIfExists() = 0;

    // The current call's state; the screens listen to it.
    CallManagerStateNotifier &state() { return _state; }
    const CallManagerStateNotifier &state() const { return _state; }
    // The kind of the current call.
    virtual CallType callType() const { return CallType::AUDIO; }
    // How long the current call has been in progress.
    virtual std::chrono::milliseconds callDuration() const { return {}; }
    virtual void toggleMicrophoneMute() { _state.toggleMicrophoneMute(); }
    // Opens the call screen.
    virtual void showCallScreen() { }

    // The call set up, ringing or running; none while the engine is free.
    virtual std::optional<CurrentCall> currentCall() const { return std::nullopt; }
    bool hasActiveCall() const { return currentCall().has_value(); }
    // There is a current call, the signal is not older than it, and it comes from the call's
    // chat, one of its members or the media server.
    bool isOfCurrentCall(const CallSignal &signal) const;

    // Sets up the incoming call of the handshake made at `madeAt` and rings for `ringTime`; one
    // not above zero ends at once as missed. Ignored, with "Call already in progress" in the
    // log, while another call runs.
    virtual void startIncomingCall(QString /*caller*/, QString /*chatId*/,
                                   std::chrono::milliseconds /*ringTime*/, QStringList /*members*/,
                                   CallType /*callType*/, QDateTime /*madeAt*/)
    {
    }
    // A contact asked to be called back at that time (epoch milliseconds).
    virtual void addCallbackRequest(const ContactState & /*contact*/, qint64 /*requestedAtMs*/) { }

    // Calls those contacts (the others); `chatId` names the group of a group call. `onSuccess`
    // runs once the call is set up here.
    virtual void startOutgoingCall(QList<ContactState> /*contacts*/, CallType /*callType*/,
                                   std::optional<QString> /*chatId*/ = std::nullopt,
                                   std::function<void()> /*onSuccess*/ = {})
    {
    }
    // Takes the call that rings here, or rejoins the restored one.
    virtual void acceptCall() { }
    // The other members, in the order the state shows them.
    virtual QList<ContactState> members() const;
    virtual void addMembersToCall(QList<ContactState> /*contacts*/) { }
    virtual void kickMembersFromCall(QList<ContactState> /*contacts*/) { }
    virtual void toggleCamera() { }
    virtual void toggleScreenSharing() { }
    virtual void toggleMemberAudio(const ContactState &contact)
    {
        _state.toggleMemberAudio(contact);
    }
    // Copies the call's guest link to the clipboard, then runs `onCopied`.
    virtual void getGuestLink(std::function<void()> /*onCopied*/) { }
    // The received video by member server id, the own id mapped to the local video (or none).
    virtual QHash<QString, RendererPtr> renderers() const { return {}; }
    // That member's voice levels, or none.
    virtual AudioLevelStreamPtr audioLevelStream(const QString & /*serverId*/) const
    {
        return nullptr;
    }

    // --- the signals of the current call
    // The media server's new offer, as its session description text.
    QCoro::Task<> onReceivedOffer(CallSignal signal, QString description);
    QCoro::Task<> onReceivedCandidate(CallSignal signal, Candidate candidate);
    // Members another member added to the running call.
    QCoro::Task<> onAddedMembers(CallSignal signal, QStringList members);
    // The own user was removed from the call, or took it on another device: it ends as canceled.
    void onReceiveKick(CallSignal signal);
    // That member declined and leaves the call.
    QCoro::Task<> onReceivedReject(CallSignal signal, QString memberId);
    // The own user declined on another device: the ringing ends as rejected.
    QCoro::Task<> onAllyDeviceRejectedCall(CallSignal signal);
    // The other side or the service ended the call: missed while ringing, else rejected.
    QCoro::Task<> onReceivedEndCall(CallSignal signal);

protected:
    // What an engine does with a signal of its current call.
    virtual QCoro::Task<> takeOffer(QString /*description*/) { co_return; }
    virtual QCoro::Task<> takeCandidate(Candidate /*candidate*/) { co_return; }
    virtual QCoro::Task<> takeAddedMembers(QStringList /*members*/) { co_return; }
    virtual void takeKick() { }
    virtual QCoro::Task<> takeReject(QString /*memberId*/) { co_return; }
    virtual QCoro::Task<> takeAllyDeviceReject() { co_return; }
    virtual QCoro::Task<> takeEndCall() { co_return; }

private:
    CallManagerStateNotifier _state;
};

} // namespace vx
