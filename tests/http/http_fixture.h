#pragma once

#include "event_pump.h"
#include "fake_clock.h"
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

using Json = nlohmann::ordered_json;
using gateway::Fault;
using gateway::GatewayReply;
using gateway::GatewayRequest;
using namespace std::chrono_literals;

// A task that runs while the test drives the clock; its outcome is kept.
template<typename T> class Pending
{
public:
    explicit Pending(QCoro::Task<T> task)
        : _state(std::make_shared<State>())
    {
        collect(std::move(task), _state);
    }

    bool done() const { return _state->done; }
    // Waits (real time, bounded) for the end; false when it did not end.
    bool wait(std::chrono::milliseconds limit = 5000ms)
    {
        auto state = _state;
        return pumpUntil([state] { return state->done; }, limit);
    }
    std::exception_ptr error() const { return _state->error; }
    // The value; rethrows the task's exception.
    T get()
    {
        if (!_state->done)
            throw std::runtime_error("the task has not ended");
        if (_state->error)
            std::rethrow_exception(_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*_state->value);
    }

private:
    struct Empty
    {
    };
    using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;
    struct State
    {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
    };
    static QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }
    std::shared_ptr<State> _state;
};

// The message of an exception_ptr's exception ("" when none), and its class.
QString messageOf(const std::exception_ptr &error);
QString typeOf(const std::exception_ptr &error);

// A client against a fresh gateway on loopback, on a fake clock, with one account.
class HttpTest : public ::testing::Test
{
protected:
    static inline const QString kUserId = QStringLiteral("user-1");
    static inline const QString kServerId = QStringLiteral("server-1");
    static inline const QString kDeviceId = QStringLiteral("device-1");

    HttpTest();
    ~HttpTest() override;

    // A new client over the gateway (or another address).
    std::unique_ptr<BaseHttpClient> makeClient(std::optional<QUrl> address = std::nullopt);
    // auth() and waits for the first result.
    AuthResultType authorize();
    // The HTTP log's lines so far.
    QStringList logLines() const;
    bool logContains(const QString &text) const;
    // Lines holding `text`.
    int logCount(const QString &text) const;
    // Pumps until the log holds `text`.
    bool waitForLog(const QString &text, int times = 1);

    // Declared first: every timer made by the others goes before it.
    FakeClock clock;
    TempHome home;
    gateway::TestGateway gateway;
    QString logPath;
    std::shared_ptr<Logger> logger;
    std::shared_ptr<AppContextHolder> context;
    std::unique_ptr<BaseHttpClient> client;
    int authorizedCalls = 0;
};

} // namespace vx::test
