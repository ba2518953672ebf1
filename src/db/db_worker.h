#pragma once

#include "utils/pending_resumes.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace vx {

// The one thread that runs SQLite. Jobs run one at a time in the order they were posted; the
// awaiting coroutine resumes on the main event loop with the job's result or exception.
class DbWorker
{
public:
    DbWorker();
    ~DbWorker();
    DbWorker(const DbWorker &) = delete;
    DbWorker &operator=(const DbWorker &) = delete;

    // gcc 12 destroys a capturing lambda written inside a co_await expression twice, so every
    // awaited callable here and in the callers is a named local first.
    template<typename R> QCoro::Task<R> run(std::function<R()> job)
    {
        if constexpr (std::is_void_v<R>) {
            std::function<std::monostate()> wrapped = [job = std::move(job)] {
                job();
                return std::monostate();
            };
            Call<std::monostate> call(this, std::move(wrapped));
            co_await call;
        } else {
            Call<R> call(this, std::move(job));
            co_return co_await call;
        }
    }

    // Runs a job on the worker without waiting for it.
    void post(std::function<void()> job);
    // The object jobs are queued to: it lives on the worker thread until the worker ends.
    const QObject *jobContext() const { return _context; }

private:
    template<typename R> struct Call
    {
        struct State
        {
            std::optional<R> result;
            std::exception_ptr error;
        };

        Call(DbWorker *worker, std::function<R()> job)
            : worker(worker)
            , job(std::move(job))
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            // Counted from here until the caller has resumed: the program's end delivers the
            // answer before the services go.
            worker->post([job = std::move(job), state = state, handle, pending = PendingResume()] {
                try {
                    state->result.emplace(job());
                } catch (...) {
                    state->error = std::current_exception();
                }
                // The queued call hands the result over to the main thread.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [handle, pending] { handle.resume(); },
                    Qt::QueuedConnection);
            });
        }
        R await_resume()
        {
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            return std::move(*state->result);
        }

        DbWorker *worker;
        std::function<R()> job;
        std::shared_ptr<State> state = std::make_shared<State>();
    };

    QThread _thread;
    QObject *_context;
};

} // namespace vx
