#pragma once

#include "model/wire/rtc.h"
#include "model/wire_enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

namespace vx {

struct ContactState;

// The call engine, as the actions and the call signals reach it; the calls layer implements it.
// A signal that an engine does not take is dropped.
class CallManager
{
public:
    virtual ~CallManager() = default;

    // Ends, declines or cancels the running call and tells the service.
    virtual void hangup() = 0;
    // Asks the service for a call of this user and hangs it up, rings it again or restores it.
    virtual void initCallIfExists() = 0;

    // Whether a call is set up, ringing or running (the engine is not free).
    virtual bool hasActiveCall() const { return false; }
    // Sets up the incoming call and rings for `ringTime`; one not above zero ends at once as
    // missed. Ignored, with "Call already in progress" in the log, while another call runs.
    virtual void startIncomingCall(QString /*caller*/, QString /*chatId*/,
                                   std::chrono::milliseconds /*ringTime*/, QStringList /*members*/,
                                   CallType /*callType*/)
    {
    }
    // The media server's new offer, as its session description text.
    virtual QCoro::Task<> onReceivedOffer(QString /*description*/) { co_return; }
    virtual QCoro::Task<> onReceivedCandidate(Candidate /*candidate*/) { co_return; }
    // Members another member added to the running call.
    virtual QCoro::Task<> onAddedMembers(QStringList /*members*/) { co_return; }
    // The own user was removed from the call, or took it on another device: it ends as canceled.
    virtual void onReceiveKick() { }
    // That member declined and leaves the call.
    virtual QCoro::Task<> onReceivedReject(QString /*memberId*/) { co_return; }
    // The own user declined on another device: the ringing ends as rejected.
    virtual QCoro::Task<> onAllyDeviceRejectedCall() { co_return; }
    // The other side or the service ended the call: missed while ringing, else rejected.
    virtual QCoro::Task<> onReceivedEndCall() { co_return; }
    // A contact asked to be called back at that time (epoch milliseconds).
    virtual void addCallbackRequest(const ContactState & /*contact*/, qint64 /*requestedAtMs*/) { }
};

} // namespace vx
