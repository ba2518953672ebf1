#pragma once

#include "utils/pending_resumes.h"

#include <QCoreApplication>
#include <QString>

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace vx {

// A one-time event that coroutines can co_await: it completes once, with success or with an
// error, and every waiter (present or future) resumes on the event loop with that outcome.
class AsyncEvent
{
public:
    AsyncEvent() = default;
    AsyncEvent(const AsyncEvent &) = delete;
    AsyncEvent &operator=(const AsyncEvent &) = delete;

    bool isDone() const { return _state->done; }
    bool failed() const { return _state->done && _state->error; }

    void complete() { finish(nullptr); }
    void fail(std::exception_ptr error)
    {
        finish(error ? error : std::make_exception_ptr(std::runtime_error("failed")));
    }

    struct State
    {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
        }
    };
    // Awaiting rethrows the failure, if any.
    Awaiter operator co_await() const { return Awaiter { _state }; }

private:
    void finish(std::exception_ptr error)
    {
        if (_state->done)
            return;
        _state->done = true;
        _state->error = error;
        auto waiters = std::move(_state->waiters);
        _state->waiters.clear();
        // Resume from the event loop, never from inside the completer's stack; counted until
        // then, so that the program's end lets them run.
        for (auto h : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h, pending = PendingResume()] { h.resume(); },
                Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace vx
