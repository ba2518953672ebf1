/*
 * Makes one authenticated gateway request per operation and leaves the reading of the answer to
 * callApi, which is given the expected type. Known refusals are told apart by their exception type
 * and go to case callbacks; other failures go to onFailure.
 */
#include "http/sip_http_api.h"

#include "http/base/base_http_client.h"

namespace vx {

QCoro::Task<> SipHttpAPI::getAccount(FailureCallback onFailure,
                                     SuccessCallback<SipAccount> onSuccess, NotFoundCases cases)
{
    // The leading slash is part of the path here and below; see the class comment before removing
    // it.
    return callApi<SipAccount>(HttpRequestType::GET, QStringLiteral("/sip/account"), std::nullopt,
                               std::move(onSuccess), std::move(onFailure),
                               { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> SipHttpAPI::getBalance(FailureCallback onFailure, SuccessCallback<double> onSuccess)
{
    return callApi<double>(HttpRequestType::GET, QStringLiteral("/sip/balance"), std::nullopt,
                           std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> SipHttpAPI::startCall(QString countryCode, FailureCallback onFailure,
                                    SuccessCallback<qint64> onSuccess,
                                    InProgressLowBalanceCases cases)
{
    // The refusals are recognised by exception type alone, so each BadRequestException counts as a
    // low balance, whatever its cause.
    return callApi<qint64>(HttpRequestType::POST, QStringLiteral("/sip/call"),
                           RequestBody(countryCode), std::move(onSuccess), std::move(onFailure),
                           { onError<LockedException>(std::move(cases.onInProgress)),
                             onError<BadRequestException>(std::move(cases.onLowBalance)) });
}

// The request has neither body nor call id, so nothing in it says which call is charged.
QCoro::Task<> SipHttpAPI::endCall(FailureCallback onFailure,
                                  SuccessCallback<EndCallResponse> onSuccess)
{
    return callApi<EndCallResponse>(HttpRequestType::POST, QStringLiteral("/sip/charge"),
                                    std::nullopt, std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
