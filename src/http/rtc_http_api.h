#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "model/wire/rtc.h"

#include <QStringList>

namespace vx {

// The call manager's calls: starting, joining, renegotiating and ending the account's current
// call, its SDP answers and ICE candidates, its members, its state and guest link; and the
// callback request, which goes to the server service. Stateless; every call uses the registered
// BaseHttpClient and hands its outcome to the callbacks (api_call.h).
class RTCHttpApi
{
public:
    // POST "call" on the call manager: the media server's answer to the offer, and who is dialled.
    // A RemoteUpdateRequiredException reaches onRemoteUpdate, a LockedException onLocked.
    static QCoro::Task<> startCall(FailureCallback onFailure,
                                   SuccessCallback<StartCallResponse> onSuccess,
                                   RemoteUpdateLockedCases cases, StartCallRequest request);

    // POST "accept": joins the call that rings here.
    static QCoro::Task<> acceptCall(FailureCallback onFailure,
                                    SuccessCallback<RtcSessionDescription> onSuccess,
                                    AcceptCallRequest request);

    // PUT "call" with a new offer. A call that is gone already (NotFoundException) reaches no
    // callback.
    static QCoro::Task<> updateCall(FailureCallback onFailure,
                                    SuccessCallback<RtcSessionDescription> onSuccess,
                                    RtcSessionDescription description);

    // POST "answer": the answer to the media server's offer; failures only.
    static QCoro::Task<> sendAnswer(RtcSessionDescription description, FailureCallback onFailure);

    // POST "candidate"; failures only.
    static QCoro::Task<> sendIceCandidate(Candidate candidate, FailureCallback onFailure);

    // DELETE "call": leaves (or ends) the current call.
    static QCoro::Task<> hangup(FailureCallback onFailure, NotFoundCases cases);

    // GET "call".
    static QCoro::Task<> getCallState(FailureCallback onFailure,
                                      SuccessCallback<ServerCallState> onSuccess,
                                      NotFoundCases cases);

    // GET "link": a link by which someone without the app joins the call.
    static QCoro::Task<> getGuestLink(FailureCallback onFailure,
                                      SuccessCallback<GuestLinkResponse> onSuccess);

    // POST "members". The success callback gets the compatible receivers that are not dialled,
    // then the requested ones that are not compatible (see notDialled / incompatible). The cases
    // as with startCall.
    static QCoro::Task<> addMembers(FailureCallback onFailure,
                                    Callback<QStringList, QStringList> onSuccess,
                                    RemoteUpdateLockedCases cases, AddMembersRequest request);

    // DELETE "members" with the members to remove.
    static QCoro::Task<> kickMembers(FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                     MembersData members);

    // POST "rtc/v2/callback" on the server service.
    static QCoro::Task<> sendCallbackRequest(CallbackRequest request, FailureCallback onFailure,
                                             SuccessCallback<void> onSuccess = {});

    // Compatible receivers that are not dialled, each once.
    static QStringList notDialled(const AddMembersResponse &response);
    // Requested receivers that are not compatible, each once.
    static QStringList incompatible(const QStringList &requested,
                                    const AddMembersResponse &response);
};

} // namespace vx
