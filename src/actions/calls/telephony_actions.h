#pragma once

#include "model/dto/sip_call_do.h"
#include "redux/reducer.h"

#include <QString>

#include <functional>
#include <optional>

namespace vx {

// The gateway's side of the calls to telephone numbers; the dial pad drives the SIP agent and
// hears back through these callbacks only. None changes the state or shows a notice.

// The telephony password (kept in the credential store) and the balance, when the dial pad
// opens. The first opening fetches the account and stores its password; later ones ask only for
// the balance. A user without a telephony account gets no password and the balance 0.
struct RetrieveSipAccountDataAction : Action
{
    std::function<void(std::optional<QString> password, double balance)> onSuccess;
    // Any other failure, the credential store's included (logged).
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Asks for the start of a call to a country: the minutes the balance allows. A call already
// running and a balance too low have their own callbacks at once; other failures are tried
// again up to three times, one second apart, and then reach `onFailure` (logged).
struct StartSipCallAction : Action
{
    // The international calling code of the number's country (digits).
    QString countryCode;
    std::function<void(qint64 minutes)> onSuccess;
    std::function<void()> onCallInProgress;
    std::function<void()> onLowBalance;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Has the gateway charge a finished call, stores it in the call history with a new id and its
// cost, and reports the new balance. The charge is a POST that must not be counted twice: it is
// sent again only where the transport knows it never left (its own retries), never by this
// action. A call that was not charged is not stored; its failure reaches `onFailure` (logged).
struct EndSipCallAction : Action
{
    // As the dial pad hands it over: no id, the number, the name shown, the duration and the
    // start.
    SipCallDO call;
    std::function<void(double balance)> onSuccess;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
