#pragma once

#include "rtc/call_manager.h"
#include "ws/processors/abstract_message_processor.h"

namespace vx {

// An incoming call rings until this long after the service made the handshake.
inline constexpr std::chrono::milliseconds kCallRingWindow { 55000 };

// The call signals that are applied at once. A live one has no buffer row to finish; one that
// came with a catch-up (or was held back during it) is handed to the call engine when it is not
// older than the ring time (an older one belongs to no call that still needs it), and committed
// like any other. The engine takes a signal only for the call it belongs to.
class CallSignalProcessor : public InstantMessageProcessor
{
public:
    using InstantMessageProcessor::InstantMessageProcessor;

protected:
    QCoro::Task<> processOwn(ServerMessage message) override;
    QCoro::Task<> processForeign(ServerMessage message) override;
    QCoro::Task<> processOwnSilent(ServerMessage message) override;
    QCoro::Task<> processForeignSilent(ServerMessage message) override;
    // What the signal asks of the call engine; nothing by default.
    virtual QCoro::Task<> applyOwn(ServerMessage message);
    virtual QCoro::Task<> applyForeign(ServerMessage message);

    // The signal as the engine matches it: its sender and date.
    static CallSignal signalOf(const ServerMessage &message);
    // From the media server: matched by its date alone.
    static CallSignal mediaSignalOf(const ServerMessage &message);
    CallManager &callManager() const { return *_services.calls; }

private:
    // A caught-up signal older than the ring time; logged.
    bool isStale(const ServerMessage &message) const;
};

// RTC_HANDSHAKE: an incoming call rings until the ring time after the service made the
// handshake.
class RtcHandshakeProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// RTC_CALLBACK: a contact asks to be called back.
class RtcCallbackRequestProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> processForeign(ServerMessage message) override;
};

// RTC_OFFER: the media server's new session description.
class RtcOfferProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

class RtcCandidateProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

class RtcAddMembersProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

// RTC_KICK_MEMBERS: ends the own call only when the own user is among the kicked.
class RtcKickMembersProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

// RTC_REJECT: a member declined, or the own user did on another device.
class RtcRejectProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyOwn(ServerMessage message) override;
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

// RTC_ACCEPT: the own user took the call on another device, so this one stops ringing.
class RtcAcceptProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyOwn(ServerMessage message) override;
};

class RtcEndCallProcessor : public CallSignalProcessor
{
public:
    using CallSignalProcessor::CallSignalProcessor;

protected:
    QCoro::Task<> applyForeign(ServerMessage message) override;
};

} // namespace vx
