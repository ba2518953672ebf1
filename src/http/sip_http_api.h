#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "model/wire/sip.h"

#include <QString>

namespace vx {

// The telephony account at the gateway: its password and balance, and the permission for and
// the charge of a call to a telephone number. Paths begin with a slash, so they reach the gateway
// with two slashes after the service prefix, as the service expects. Stateless; every call uses
// the registered BaseHttpClient and hands its outcome to the callbacks (api_call.h).
class SipHttpAPI
{
public:
    // GET "/sip/account".
    static QCoro::Task<> getAccount(FailureCallback onFailure,
                                    SuccessCallback<SipAccount> onSuccess, NotFoundCases cases);

    // GET "/sip/balance".
    static QCoro::Task<> getBalance(FailureCallback onFailure, SuccessCallback<double> onSuccess);

    // POST "/sip/call" with the country's calling code as a bare text: the minutes the balance
    // allows. A call already running: onInProgress; a balance too low: onLowBalance.
    static QCoro::Task<> startCall(QString countryCode, FailureCallback onFailure,
                                   SuccessCallback<qint64> onSuccess,
                                   InProgressLowBalanceCases cases);

    // POST "/sip/charge": charges the call that ended.
    static QCoro::Task<> endCall(FailureCallback onFailure,
                                 SuccessCallback<EndCallResponse> onSuccess);
};

} // namespace vx
