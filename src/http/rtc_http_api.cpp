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

QStringList withoutRepeats(const QStringList &ids)
{
    QStringList unique;
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    return unique;
}

} // namespace

QStringList RTCHttpApi::notDialled(const AddMembersResponse &response)
{
    QStringList ids;
    for (const QString &id : response.compatibleReceivers) {
        if (!response.dialedReceivers.contains(id))
            ids.append(id);
    }
    return withoutRepeats(ids);
}

QStringList RTCHttpApi::incompatible(const QStringList &requested,
                                     const AddMembersResponse &response)
{
    QStringList ids;
    for (const QString &id : requested) {
        if (!response.compatibleReceivers.contains(id))
            ids.append(id);
    }
    return withoutRepeats(ids);
}

QCoro::Task<> RTCHttpApi::startCall(CaseCallback onLocked, FailureCallback onFailure,
                                    CaseCallback onRemoteUpdate,
                                    SuccessCallback<StartCallResponse> onSuccess,
                                    StartCallRequest request)
{
    return deliver<StartCallResponse>(
        [request] {
            return httpClient()->processAuthenticatedRequest<StartCallResponse>(
                HttpRequestType::POST, QStringLiteral("call"), bodyOf(request),
                Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<RemoteUpdateRequiredException>(std::move(onRemoteUpdate)),
          onError<LockedException>(std::move(onLocked)) });
}

QCoro::Task<> RTCHttpApi::acceptCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     AcceptCallRequest request)
{
    return deliver<RtcSessionDescription>(
        [request] {
            return httpClient()->processAuthenticatedRequest<RtcSessionDescription>(
                HttpRequestType::POST, QStringLiteral("accept"), bodyOf(request),
                Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> RTCHttpApi::updateCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     RtcSessionDescription description)
{
    return deliver<RtcSessionDescription>(
        [description] {
            return httpClient()->processAuthenticatedRequest<RtcSessionDescription>(
                HttpRequestType::PUT, QStringLiteral("call"), bodyOf(description),
                Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure), { onError<NotFoundException>(CaseCallback()) });
}

QCoro::Task<> RTCHttpApi::sendAnswer(RtcSessionDescription description, FailureCallback onFailure)
{
    return deliver<void>(
        [description] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::POST, QStringLiteral("answer"), bodyOf(description),
                Service::CALL_MANAGER);
        },
        SuccessCallback<void>(), std::move(onFailure));
}

QCoro::Task<> RTCHttpApi::sendIceCandidate(Candidate candidate, FailureCallback onFailure)
{
    return deliver<void>(
        [candidate] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::POST, QStringLiteral("candidate"), bodyOf(candidate),
                Service::CALL_MANAGER);
        },
        SuccessCallback<void>(), std::move(onFailure));
}

QCoro::Task<> RTCHttpApi::hangup(FailureCallback onFailure, CaseCallback onNotFound)
{
    return deliver<void>(
        [] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::DELETE, QStringLiteral("call"), std::nullopt,
                Service::CALL_MANAGER);
        },
        SuccessCallback<void>(), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

QCoro::Task<> RTCHttpApi::getCallState(FailureCallback onFailure, CaseCallback onNotFound,
                                       SuccessCallback<ServerCallState> onSuccess)
{
    return deliver<ServerCallState>(
        [] {
            return httpClient()->processAuthenticatedRequest<ServerCallState>(
                HttpRequestType::GET, QStringLiteral("call"), std::nullopt, Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

QCoro::Task<> RTCHttpApi::getGuestLink(FailureCallback onFailure,
                                       SuccessCallback<GuestLinkResponse> onSuccess)
{
    return deliver<GuestLinkResponse>(
        [] {
            return httpClient()->processAuthenticatedRequest<GuestLinkResponse>(
                HttpRequestType::GET, QStringLiteral("link"), std::nullopt, Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> RTCHttpApi::addMembers(CaseCallback onLocked, FailureCallback onFailure,
                                     CaseCallback onRemoteUpdate,
                                     Callback<QStringList, QStringList> onSuccess,
                                     AddMembersRequest request)
{
    const QStringList requested = request.receivers;
    SuccessCallback<AddMembersResponse> split
        = [onSuccess, requested](AddMembersResponse response) -> QCoro::Task<> {
        return onSuccess(notDialled(response), incompatible(requested, response));
    };
    return deliver<AddMembersResponse>(
        [request] {
            return httpClient()->processAuthenticatedRequest<AddMembersResponse>(
                HttpRequestType::POST, QStringLiteral("members"), bodyOf(request),
                Service::CALL_MANAGER);
        },
        std::move(split), std::move(onFailure),
        { onError<RemoteUpdateRequiredException>(std::move(onRemoteUpdate)),
          onError<LockedException>(std::move(onLocked)) });
}

QCoro::Task<> RTCHttpApi::kickMembers(FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                      MembersData members)
{
    return deliver<void>(
        [members] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::DELETE, QStringLiteral("members"), bodyOf(members),
                Service::CALL_MANAGER);
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> RTCHttpApi::sendCallbackRequest(CallbackRequest request, FailureCallback onFailure,
                                              SuccessCallback<void> onSuccess)
{
    return deliver<void>(
        [request] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::POST, QStringLiteral("rtc/v2/callback"), bodyOf(request));
        },
        std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
