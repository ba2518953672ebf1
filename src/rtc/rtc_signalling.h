/*
 * Separates what the engine asks of the call manager from how it is sent: an abstract set of
 * coroutines, and one implementation that forwards each request to the RTCHttpApi function of the
 * same name. Outcomes come back through the callbacks passed with a request, and the returned task
 * can be awaited. Neither class holds state.
 */
#pragma once

#include "http/rtc_http_api.h"

namespace vx {

// The call-manager requests the peer-connection engine sends, as RTCHttpApi makes them. Tests
// and the loopback media server put their own behind it.
class RtcSignalling
{
public:
    virtual ~RtcSignalling() = default;

    // Arguments come by value because a coroutine keeps value parameters in its frame; a reference
    // could dangle once the request suspends and the caller moves on.
    virtual QCoro::Task<> startCall(FailureCallback onFailure,
                                    SuccessCallback<StartCallResponse> onSuccess,
                                    RemoteUpdateLockedCases cases, StartCallRequest request)
        = 0;
    virtual QCoro::Task<> acceptCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     AcceptCallRequest request)
        = 0;
    virtual QCoro::Task<> updateCall(FailureCallback onFailure,
                                     SuccessCallback<RtcSessionDescription> onSuccess,
                                     RtcSessionDescription description)
        = 0;
    // This request and sendIceCandidate have no success callback: they hand back no result and use
    // a callback to report failure alone.
    virtual QCoro::Task<> sendAnswer(RtcSessionDescription description, FailureCallback onFailure)
        = 0;
    virtual QCoro::Task<> sendIceCandidate(Candidate candidate, FailureCallback onFailure) = 0;
};

// Over the call-manager REST service.
class HttpRtcSignalling : public RtcSignalling
{
public:
    QCoro::Task<> startCall(FailureCallback onFailure, SuccessCallback<StartCallResponse> onSuccess,
                            RemoteUpdateLockedCases cases, StartCallRequest request) override
    {
        // Not a coroutine itself: it returns the inner task directly, so no second frame is needed
        // and the moved arguments belong to the RTCHttpApi call from here on.
        return RTCHttpApi::startCall(std::move(onFailure), std::move(onSuccess), std::move(cases),
                                     std::move(request));
    }
    QCoro::Task<> acceptCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             AcceptCallRequest request) override
    {
        return RTCHttpApi::acceptCall(std::move(onFailure), std::move(onSuccess),
                                      std::move(request));
    }
    QCoro::Task<> updateCall(FailureCallback onFailure,
                             SuccessCallback<RtcSessionDescription> onSuccess,
                             RtcSessionDescription description) override
    {
        return RTCHttpApi::updateCall(std::move(onFailure), std::move(onSuccess),
                                      std::move(description));
    }
    QCoro::Task<> sendAnswer(RtcSessionDescription description, FailureCallback onFailure) override
    {
        return RTCHttpApi::sendAnswer(std::move(description), std::move(onFailure));
    }
    QCoro::Task<> sendIceCandidate(Candidate candidate, FailureCallback onFailure) override
    {
        return RTCHttpApi::sendIceCandidate(std::move(candidate), std::move(onFailure));
    }
};

} // namespace vx
