#include "actions/calls/telephony_actions.h"

#include "db/dao/service_dao.h"
#include "db/dao/sip_call_dao.h"
#include "db/secret_store.h"
#include "db/service_secrets.h"
#include "http/sip_http_api.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx {

namespace {

constexpr int kMaxRetries = 3;
constexpr std::chrono::milliseconds kRetryDelay { 1000 };

void callIf(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

} // namespace

QCoro::Task<std::optional<AppState>> RetrieveSipAccountDataAction::reduce()
{
    std::exception_ptr failure;
    QStringList failureStack;
    const FailureCallback onRequestFailure
        = [&failure, &failureStack](std::exception_ptr error, const QStringList &stack) {
              failure = error;
              failureStack = stack;
          };
    try {
        const std::shared_ptr<SecretStore> secrets = ServiceRegistry::instance().get<SecretStore>();
        const std::optional<QString> stored
            = co_await service_secrets::readSipPassword(ServiceDAO(), secrets);
        if (stored) {
            std::optional<double> balance;
            const SuccessCallback<double> onBalance = [&balance](double value) {
                balance = value;
            };
            co_await SipHttpAPI::getBalance(onRequestFailure, onBalance);
            if (balance && onSuccess)
                onSuccess(stored, *balance);
        } else {
            std::optional<SipAccount> account;
            bool noAccount = false;
            const SuccessCallback<SipAccount> onAccount = [&account](SipAccount value) {
                account = std::move(value);
            };
            NotFoundCases cases;
            cases.onNotFound = [&noAccount] {
                noAccount = true;
            };
            co_await SipHttpAPI::getAccount(onRequestFailure, onAccount, std::move(cases));
            if (account) {
                co_await secrets->write(service_secrets::kSipPasswordEntry, account->password);
                if (onSuccess)
                    onSuccess(account->password, account->balance);
            } else if (noAccount && onSuccess) {
                onSuccess(std::nullopt, 0.0);
            }
        }
    } catch (...) {
        failure = std::current_exception();
        failureStack = {};
    }
    if (failure) {
        logError(failure, failureStack);
        callIf(onFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> StartSipCallAction::reduce()
{
    logger().i(QStringLiteral("Start call"));
    for (int attempt = 0;; ++attempt) {
        std::optional<qint64> minutes;
        std::exception_ptr failure;
        QStringList failureStack;
        bool answered = false;
        const FailureCallback onRequestFailure
            = [&failure, &failureStack](std::exception_ptr error, const QStringList &stack) {
                  failure = error;
                  failureStack = stack;
              };
        const SuccessCallback<qint64> onMinutes = [&minutes](qint64 value) {
            minutes = value;
        };
        InProgressLowBalanceCases cases;
        cases.onInProgress = [this, &answered] {
            answered = true;
            callIf(onCallInProgress);
        };
        cases.onLowBalance = [this, &answered] {
            answered = true;
            callIf(onLowBalance);
        };
        co_await SipHttpAPI::startCall(countryCode, onRequestFailure, onMinutes, std::move(cases));
        if (minutes) {
            if (onSuccess)
                onSuccess(*minutes);
            co_return std::nullopt;
        }
        if (answered || !failure)
            co_return std::nullopt;
        if (attempt == kMaxRetries) {
            logError(failure, failureStack);
            callIf(onFailure);
            co_return std::nullopt;
        }
        co_await sleepFor(kRetryDelay);
    }
}

QCoro::Task<std::optional<AppState>> EndSipCallAction::reduce()
{
    std::optional<EndCallResponse> charged;
    std::exception_ptr failure;
    QStringList failureStack;
    const FailureCallback onRequestFailure
        = [&failure, &failureStack](std::exception_ptr error, const QStringList &stack) {
              failure = error;
              failureStack = stack;
          };
    const SuccessCallback<EndCallResponse> onCharged = [&charged](EndCallResponse response) {
        charged = std::move(response);
    };
    co_await SipHttpAPI::endCall(onRequestFailure, onCharged);
    if (!charged) {
        if (failure)
            logError(failure, failureStack);
        callIf(onFailure);
        co_return std::nullopt;
    }
    call.id = uuidV1();
    call.cost = charged->cost;
    co_await SipCallDAO().insert(call);
    if (onSuccess)
        onSuccess(charged->balance);
    co_return std::nullopt;
}

} // namespace vx
