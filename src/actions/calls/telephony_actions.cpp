/*
 * Runs the gateway requests behind telephone calls and turns their outcomes into callbacks. A
 * request fills a CallOutcome through the callbacks handed to SipHttpAPI, and the code after the
 * co_await reads it to decide what to report. Opening the dial pad uses the stored password or
 * fetches one, starting a call repeats failed requests, and ending a call charges it before
 * storing it.
 */
#include "actions/calls/telephony_actions.h"

#include "db/dao/service_dao.h"
#include "db/dao/sip_call_dao.h"
#include "db/secret_store.h"
#include "db/service_secrets.h"
#include "http/base/call_outcome.h"
#include "http/sip_http_api.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"
#include "utils/value_utils.h"

namespace vx {

namespace {

constexpr int kMaxRetries = 3;
constexpr std::chrono::milliseconds kRetryDelay { 1000 };

} // namespace

QCoro::Task<std::optional<AppState>> RetrieveSipAccountDataAction::reduce()
{
    // The failure of either request, or of reading or writing the stored password.
    CallOutcome<> request;
    // Both branches share this failure callback, so the single check after the try block covers
    // either request and, through the catch, the credential store.
    const FailureCallback onRequestFailure = request.failure();
    try {
        const std::shared_ptr<SecretStore> secrets = ServiceRegistry::instance().get<SecretStore>();
        const std::optional<QString> stored
            = co_await service_secrets::readSipPassword(ServiceDAO(), secrets);
        if (stored) {
            CallOutcome<double> balance;
            co_await SipHttpAPI::getBalance(onRequestFailure, balance.success());
            if (balance.succeeded() && onSuccess)
                onSuccess(stored, *balance.value);
        } else {
            CallOutcome<SipAccount> account;
            NotFoundCases cases;
            cases.onNotFound = account.onCase(QStringLiteral("notFound"));
            co_await SipHttpAPI::getAccount(onRequestFailure, account.success(), std::move(cases));
            if (account.succeeded()) {
                // Stored before it is reported: if the write throws, the catch block leads to
                // onFailure and onSuccess is not called.
                co_await secrets->write(service_secrets::kSipPasswordEntry,
                                        account.value->password);
                if (onSuccess)
                    onSuccess(account.value->password, account.value->balance);
            } else if (!account.caseName.isEmpty() && onSuccess) {
                // The notFound case counts as an answer, so request holds no error and onFailure
                // stays silent.
                onSuccess(std::nullopt, 0.0);
            }
        }
    } catch (...) {
        request.error = std::current_exception();
        request.stack = {};
    }
    if (request.failed()) {
        logError(request.error, request.stack);
        callIf(onFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> StartSipCallAction::reduce()
{
    logger().i(QStringLiteral("Start call"));
    // Attempts run from 0 to 3: a start that keeps failing sends four requests with three pauses
    // of 1000 ms, and only the last failure is logged and reported.
    for (int attempt = 0;; ++attempt) {
        CallOutcome<qint64> minutes;
        bool answered = false;
        InProgressLowBalanceCases cases;
        cases.onInProgress = [this, &answered] {
            answered = true;
            callIf(onCallInProgress);
        };
        cases.onLowBalance = [this, &answered] {
            answered = true;
            callIf(onLowBalance);
        };
        co_await SipHttpAPI::startCall(countryCode, minutes.failure(), minutes.success(),
                                       std::move(cases));
        if (minutes.succeeded()) {
            if (onSuccess)
                onSuccess(*minutes.value);
            co_return std::nullopt;
        }
        // A running call or a low balance has already had its callback, so it ends the loop
        // instead of being tried again.
        if (answered || !minutes.failed())
            co_return std::nullopt;
        if (attempt == kMaxRetries) {
            logError(minutes.error, minutes.stack);
            callIf(onFailure);
            co_return std::nullopt;
        }
        co_await sleepFor(kRetryDelay);
    }
}

QCoro::Task<std::optional<AppState>> EndSipCallAction::reduce()
{
    CallOutcome<EndCallResponse> charged;
    co_await SipHttpAPI::endCall(charged.failure(), charged.success());
    // onFailure also runs when the request ended with neither a success nor a failure; there is
    // then no error to log.
    if (!charged.succeeded()) {
        if (charged.failed())
            logError(charged.error, charged.stack);
        callIf(onFailure);
        co_return std::nullopt;
    }
    call.id = uuidV1();
    call.cost = charged.value->cost;
    // Awaited before onSuccess, so the call is in the history by the time the new balance is
    // reported.
    co_await SipCallDAO().insert(call);
    if (onSuccess)
        onSuccess(charged.value->balance);
    co_return std::nullopt;
}

} // namespace vx
