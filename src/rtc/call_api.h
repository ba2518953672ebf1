/*
 * Puts the call-manager requests behind an interface, so that their user does not depend on how
 * they are made. A call on HttpCallApi goes straight to the RTCHttpApi function of the same name,
 * and that function's task is returned as it is. The tasks carry no value: results and handled
 * failures come through the callbacks given with the request.
 */
#pragma once

#include "http/rtc_http_api.h"

namespace vx {

// The call-manager requests the call manager itself makes, as RTCHttpApi makes them; tests put
// their own behind it.
class CallApi
{
public:
    // Lets an implementation be destroyed through a CallApi pointer.
    virtual ~CallApi() = default;

    // Callbacks and data are taken by value here and below, so an implementation written as a
    // coroutine owns them across its suspensions.
    virtual QCoro::Task<> hangup(FailureCallback onFailure, NotFoundCases cases) = 0;
    virtual QCoro::Task<> getCallState(FailureCallback onFailure,
                                       SuccessCallback<ServerCallState> onSuccess,
                                       NotFoundCases cases)
        = 0;
    virtual QCoro::Task<> getGuestLink(FailureCallback onFailure,
                                       SuccessCallback<GuestLinkResponse> onSuccess)
        = 0;
    // The success callback as RTCHttpApi::addMembers gives it: the compatible receivers that
    // were not dialled, then the requested ones that are not compatible.
    virtual QCoro::Task<> addMembers(FailureCallback onFailure,
                                     Callback<QStringList, QStringList> onSuccess,
                                     RemoteUpdateLockedCases cases, AddMembersRequest request)
        = 0;
    virtual QCoro::Task<> kickMembers(FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                      MembersData members)
        = 0;
};

// Over the call-manager REST service.
class HttpCallApi : public CallApi
{
public:
    QCoro::Task<> hangup(FailureCallback onFailure, NotFoundCases cases) override
    {
        // This is no coroutine itself, and neither are the overrides below: the arguments are
        // moved on and the request's own task is handed back, so awaiting it awaits the request
        // directly and nothing it throws is caught here.
        return RTCHttpApi::hangup(std::move(onFailure), std::move(cases));
    }
    QCoro::Task<> getCallState(FailureCallback onFailure,
                               SuccessCallback<ServerCallState> onSuccess,
                               NotFoundCases cases) override
    {
        return RTCHttpApi::getCallState(std::move(onFailure), std::move(onSuccess),
                                        std::move(cases));
    }
    QCoro::Task<> getGuestLink(FailureCallback onFailure,
                               SuccessCallback<GuestLinkResponse> onSuccess) override
    {
        return RTCHttpApi::getGuestLink(std::move(onFailure), std::move(onSuccess));
    }
    QCoro::Task<> addMembers(FailureCallback onFailure,
                             Callback<QStringList, QStringList> onSuccess,
                             RemoteUpdateLockedCases cases, AddMembersRequest request) override
    {
        // The success callback is passed on unwrapped, so its two lists arrive in the order
        // described at CallApi::addMembers.
        return RTCHttpApi::addMembers(std::move(onFailure), std::move(onSuccess), std::move(cases),
                                      std::move(request));
    }
    QCoro::Task<> kickMembers(FailureCallback onFailure, SuccessCallback<void> onSuccess,
                              MembersData members) override
    {
        return RTCHttpApi::kickMembers(std::move(onFailure), std::move(onSuccess),
                                       std::move(members));
    }
};

} // namespace vx
