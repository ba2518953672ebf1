/*
 * Carries call signals received as server messages over to the shared CallManager. In the
 * CallSignalProcessor family a live signal goes straight to applyOwn or applyForeign, while the
 * silent variants first pass over a stale one and then commit the message either way. An exception
 * from decoding or from the engine leaves before the commit, so such a message is not committed.
 * The handshake and callback processors stand outside that family: they implement only the foreign
 * direction and commit by themselves.
 */
#include "ws/processors/call_signal_processors.h"

#include "context/call_permissions.h"
#include "redux/store.h"
#include "rtc/call_manager.h"
#include "services/notices.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"

namespace vx {

namespace {

// The content as the signal's record; throws when it is absent or does not decode.
template<typename T> T contentAs(const ServerMessage &message)
{
    if (!message.content)
        throw FormatException(QStringLiteral("The call signal has no content"));
    return json::fromText<T>(*message.content);
}

// The registered platform when one is (tests, other systems), else this system's.
PermissionPlatform &permissionPlatform(const std::shared_ptr<PermissionPlatform> &registered)
{
    return registered ? *registered : systemPermissionPlatform();
}

// The lambda holds the shared pointer, so the notices live for as long as the toast does. The
// requested duration is ignored, and without a registered UiNotices the result is an empty toast.
PermissionToast permissionToast()
{
    const std::shared_ptr<UiNotices> notices = optionalService<UiNotices>();
    if (!notices)
        return {};
    return [notices](const QString &text, std::chrono::milliseconds) {
        notices->toast(text);
    };
}

} // namespace

QCoro::Task<> CallSignalProcessor::processOwn(ServerMessage message)
{
    co_await applyOwn(message);
}

QCoro::Task<> CallSignalProcessor::processForeign(ServerMessage message)
{
    co_await applyForeign(message);
}

QCoro::Task<> CallSignalProcessor::processOwnSilent(ServerMessage message)
{
    // applyOwn gets its own copy, which leaves the message whole for the commit below. A stale
    // signal skips the engine but is committed all the same.
    if (!isStale(message))
        co_await applyOwn(message);
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> CallSignalProcessor::processForeignSilent(ServerMessage message)
{
    if (!isStale(message))
        co_await applyForeign(message);
    co_await commitProcessing(std::move(message));
}

bool CallSignalProcessor::isStale(const ServerMessage &message) const
{
    // A message without a valid date never counts as stale. The comparison is strict: a signal
    // made at 12:00:00.000 still passes at 12:00:55.000 and is stale from 12:00:55.001.
    const bool stale = message.createDate.isValid()
        && message.createDate.addMSecs(kCallRingWindow.count()) < Clock::instance().now();
    if (stale)
        _services.logger->i(QStringLiteral("Call signal ") + message.id
                            + QStringLiteral(" is older than the ring time; passed over"));
    return stale;
}

CallSignal CallSignalProcessor::signalOf(const ServerMessage &message)
{
    return CallSignal { .chatId = message.sender, .date = message.createDate };
}

CallSignal CallSignalProcessor::mediaSignalOf(const ServerMessage &message)
{
    return CallSignal { .chatId = QString(), .date = message.createDate };
}

// A signal with no meaning in this direction, such as an own RTC_OFFER, ends here; on the silent
// path it is still committed.
QCoro::Task<> CallSignalProcessor::applyOwn(ServerMessage)
{
    co_return;
}

QCoro::Task<> CallSignalProcessor::applyForeign(ServerMessage)
{
    co_return;
}

QCoro::Task<> RtcHandshakeProcessor::processForeign(ServerMessage message)
{
    const HandshakeData handshake = contentAs<HandshakeData>(message);
    CallManager &calls = *_services.calls;
    // Declining here would hang up the call that runs: the service has no decline of one call.
    if (calls.hasActiveCall()) {
        _services.logger->w(QStringLiteral("Call already in progress: handshake ") + message.id
                            + QStringLiteral(" ignored"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // permissionPlatform returns a bare reference, so this pointer must stay in the coroutine
    // until the awaited check has finished.
    const std::shared_ptr<PermissionPlatform> platform = optionalService<PermissionPlatform>();
    PermissionToast toast = permissionToast();
    const bool available = co_await isCallAvailable(handshake.callType,
                                                    permissionPlatform(platform), std::move(toast));
    if (available) {
        const QDateTime ringsUntil = message.createDate.addMSecs(kCallRingWindow.count());
        // The clock is read after the permission check, so time spent there shortens the ringing:
        // a handshake made at 12:00:00 that gets here at 12:00:05 rings for 50000 ms.
        const auto ringTime
            = std::chrono::milliseconds(Clock::instance().now().msecsTo(ringsUntil));
        calls.startIncomingCall(message.sender, handshake.chatId.value_or(message.sender), ringTime,
                                handshake.members, handshake.callType, message.createDate);
    } else if (calls.hasActiveCall()) {
        // Asked again because a call may have begun while the permission check was suspended; the
        // hangup below would end that one.
        _services.logger->w(QStringLiteral("Call already in progress: handshake ") + message.id
                            + QStringLiteral(" ignored"));
    } else {
        calls.hangup();
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> RtcCallbackRequestProcessor::processForeign(ServerMessage message)
{
    // A request from a sender who is no known contact is dropped, yet still committed.
    const std::optional<ContactState> contact = contactOf(message.sender);
    if (contact)
        _services.calls->addCallbackRequest(*contact, message.createDate.toMSecsSinceEpoch());
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> RtcOfferProcessor::applyForeign(ServerMessage message)
{
    if (!message.content || message.content->isEmpty())
        throw FormatException(QStringLiteral("The offer has no description"));
    co_await callManager().onReceivedOffer(mediaSignalOf(message), *message.content);
}

QCoro::Task<> RtcCandidateProcessor::applyForeign(ServerMessage message)
{
    const Candidate candidate = contentAs<Candidate>(message);
    co_await callManager().onReceivedCandidate(mediaSignalOf(message), candidate);
}

QCoro::Task<> RtcAddMembersProcessor::applyForeign(ServerMessage message)
{
    const MembersData data = contentAs<MembersData>(message);
    co_await callManager().onAddedMembers(signalOf(message), data.members);
}

QCoro::Task<> RtcKickMembersProcessor::applyForeign(ServerMessage message)
{
    const MembersData data = contentAs<MembersData>(message);
    if (data.members.contains(userServerId()))
        callManager().onReceiveKick(signalOf(message));
    // Nothing above is awaited; co_return is what makes this body a coroutine.
    co_return;
}

QCoro::Task<> RtcRejectProcessor::applyOwn(ServerMessage message)
{
    co_await callManager().onAllyDeviceRejectedCall(signalOf(message));
}

QCoro::Task<> RtcRejectProcessor::applyForeign(ServerMessage message)
{
    co_await callManager().onReceivedReject(signalOf(message), message.sender);
}

QCoro::Task<> RtcAcceptProcessor::applyOwn(ServerMessage message)
{
    // An accept elsewhere goes through the same engine call as a kick.
    callManager().onReceiveKick(signalOf(message));
    co_return;
}

QCoro::Task<> RtcEndCallProcessor::applyForeign(ServerMessage message)
{
    co_await callManager().onReceivedEndCall(signalOf(message));
}

} // namespace vx
