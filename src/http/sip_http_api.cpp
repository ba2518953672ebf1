#include "http/sip_http_api.h"

#include "http/base/base_http_client.h"

namespace vx {

QCoro::Task<> SipHttpAPI::getAccount(FailureCallback onFailure, CaseCallback onNotFound,
                                     SuccessCallback<SipAccount> onSuccess)
{
    return deliver<SipAccount>(
        [] {
            return httpClient()->processAuthenticatedRequest<SipAccount>(
                HttpRequestType::GET, QStringLiteral("/sip/account"));
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

QCoro::Task<> SipHttpAPI::getBalance(FailureCallback onFailure, SuccessCallback<double> onSuccess)
{
    return deliver<double>(
        [] {
            return httpClient()->processAuthenticatedRequest<double>(
                HttpRequestType::GET, QStringLiteral("/sip/balance"));
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<> SipHttpAPI::startCall(QString countryCode, CaseCallback onInProgress,
                                    FailureCallback onFailure, CaseCallback onLowBalance,
                                    SuccessCallback<qint64> onSuccess)
{
    return deliver<qint64>(
        [countryCode] {
            return httpClient()->processAuthenticatedRequest<qint64>(
                HttpRequestType::POST, QStringLiteral("/sip/call"), RequestBody(countryCode));
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<LockedException>(std::move(onInProgress)),
          onError<BadRequestException>(std::move(onLowBalance)) });
}

QCoro::Task<> SipHttpAPI::endCall(FailureCallback onFailure,
                                  SuccessCallback<EndCallResponse> onSuccess)
{
    return deliver<EndCallResponse>(
        [] {
            return httpClient()->processAuthenticatedRequest<EndCallResponse>(
                HttpRequestType::POST, QStringLiteral("/sip/charge"));
        },
        std::move(onSuccess), std::move(onFailure));
}

} // namespace vx
