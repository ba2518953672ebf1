/*
 * Maps each call operation to one HTTP request whose result goes to the given callbacks. Requests
 * with content are turned into text by bodyOf first, and all but the callback request name the
 * call manager as their service. Exceptions with a meaning of their own are routed to case
 * callbacks, the rest to the failure callback. Adding members also compares the answer with the
 * request, to tell the caller who was not dialled and who cannot take part.
 */
#include "http/rtc_http_api.h"

#include "http/base/base_http_client.h"

#include <memory>

namespace vx {

namespace {

// Request classes are written by the mapper: indented by one space.
template<typename R> RequestBody bodyOf(const R &request)
{
    return RequestBody(json::toText(request));
}

} // namespace

// Keeps the order of compatibleReceivers. With compatible A, B, B, C and dialled A the result is
// B, C.
QStringList RTCHttpApi::notDialled(const AddMembersResponse &response)
{
    QStringList ids;
    for (const QString &id : response.compatibleReceivers) {
        if (!response.dialedReceivers.contains(id))
            ids.append(id);
    }
    // Removes repeats in place and keeps the first of each, so the order stays.
    ids.removeDuplicates();
    return ids;
}

// The answer lists only compatible and dialled receivers, so the others are found by comparing
// with what was asked. Requested A, B, C with compatible A, B gives C; with no compatible
// receivers, all requested ones are returned.
QStringList RTCHttpApi::incompatible(const QStringList &requested,
                                     const AddMembersResponse &response)
{
    QStringList ids;
    for (const QString &id : requested) {
        if (!response.compatibleReceivers.contains(id))
            ids.append(id);
    }
    ids.removeDuplicates();
    return ids;
}

// The two cases take different members of `cases`, so moving both out in one list is fine. An
// exception that matches neither goes to onFailure.
QCoro::Task<> RTCHttpApi::startCall(FailureCallback onFailure,
                                    SuccessCallback<StartCallResponse> onSuccess,
                                    RemoteUpdateLockedCases cases, StartCallRequest request)
{
    return callApi<StartCallResponse>(
        HttpRequestType::POST, QStringLiteral("call"), bodyOf(request), std::move(onSuccess),
        std::move(onFailure),
        { onError<RemoteUpdateRequiredException>(std::move(cases.onRemoteUpdate)),
          onError<LockedException>(std::move(cases.onLocked)) },
        Service::CALL_MANAGER);
}

// The empty braces mean no special cases, so each failure goes to onFailure. They are spelled out
// only to reach the service argument behind them.
QCoro::Task<> RTCHttpApi::acceptCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     AcceptCallRequest request)
{
    return callApi<RtcSessionDescription>(HttpRequestType::POST, QStringLiteral("accept"),
                                          bodyOf(request), std::move(onSuccess),
                                          std::move(onFailure), {}, Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::updateCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     RtcSessionDescription description)
{
    // The case for NotFoundException is registered with an empty callback on purpose: it takes the
    // exception away from onFailure. Without the entry, a renegotiation that crosses the end of
    // the call would be reported as a failure.
    return callApi<RtcSessionDescription>(
        HttpRequestType::PUT, QStringLiteral("call"), bodyOf(description), std::move(onSuccess),
        std::move(onFailure), { onError<NotFoundException>(CaseCallback()) },
        Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::sendAnswer(RtcSessionDescription description, FailureCallback onFailure)
{
    // The empty success callback means that nobody is told when the answer has been accepted.
    return callApi<void>(HttpRequestType::POST, QStringLiteral("answer"), bodyOf(description),
                         SuccessCallback<void>(), std::move(onFailure), {}, Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::sendIceCandidate(Candidate candidate, FailureCallback onFailure)
{
    return callApi<void>(HttpRequestType::POST, QStringLiteral("candidate"), bodyOf(candidate),
                         SuccessCallback<void>(), std::move(onFailure), {}, Service::CALL_MANAGER);
}

// Sends no body and no call id. A call that no longer exists goes to onNotFound, so the caller can
// treat it apart from a real failure.
QCoro::Task<> RTCHttpApi::hangup(FailureCallback onFailure, NotFoundCases cases)
{
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("call"), std::nullopt,
                         SuccessCallback<void>(), std::move(onFailure),
                         { onError<NotFoundException>(std::move(cases.onNotFound)) },
                         Service::CALL_MANAGER);
}

// Same path as startCall, updateCall and hangup; only the HTTP method tells the four apart.
QCoro::Task<> RTCHttpApi::getCallState(FailureCallback onFailure,
                                       SuccessCallback<ServerCallState> onSuccess,
                                       NotFoundCases cases)
{
    return callApi<ServerCallState>(HttpRequestType::GET, QStringLiteral("call"), std::nullopt,
                                    std::move(onSuccess), std::move(onFailure),
                                    { onError<NotFoundException>(std::move(cases.onNotFound)) },
                                    Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::getGuestLink(FailureCallback onFailure,
                                       SuccessCallback<GuestLinkResponse> onSuccess)
{
    return callApi<GuestLinkResponse>(HttpRequestType::GET, QStringLiteral("link"), std::nullopt,
                                      std::move(onSuccess), std::move(onFailure), {},
                                      Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::addMembers(FailureCallback onFailure,
                                     Callback<QStringList, QStringList> onSuccess,
                                     RemoteUpdateLockedCases cases, AddMembersRequest request)
{
    // Copied because the success callback runs after this function has returned, when `request` is
    // gone.
    const QStringList requested = request.receivers;
    // Turns the one answer into the two lists the caller expects. Requested A, B, C with
    // compatible A, B and dialled A calls onSuccess with B and then C. Both lists are computed
    // before onSuccess is called, and its task is returned, so whoever awaits this callback awaits
    // the caller's too.
    SuccessCallback<AddMembersResponse> split
        = [onSuccess, requested](AddMembersResponse response) -> QCoro::Task<> {
        return onSuccess(notDialled(response), incompatible(requested, response));
    };
    return callApi<AddMembersResponse>(
        HttpRequestType::POST, QStringLiteral("members"), bodyOf(request), std::move(split),
        std::move(onFailure),
        { onError<RemoteUpdateRequiredException>(std::move(cases.onRemoteUpdate)),
          onError<LockedException>(std::move(cases.onLocked)) },
        Service::CALL_MANAGER);
}

// A DELETE with a body: the members to remove are named there, not in the path.
QCoro::Task<> RTCHttpApi::kickMembers(FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                      MembersData members)
{
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("members"), bodyOf(members),
                         std::move(onSuccess), std::move(onFailure), {}, Service::CALL_MANAGER);
}

QCoro::Task<> RTCHttpApi::sendCallbackRequest(CallbackRequest request, FailureCallback onFailure,
                                              SuccessCallback<void> onSuccess)
{
    // No service is named, so the default of callApi applies; naming the call manager as elsewhere
    // here would send the request to the wrong place.
    return callApi<void>(HttpRequestType::POST, QStringLiteral("rtc/v2/callback"), bodyOf(request),
                         std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
