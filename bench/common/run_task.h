/*
 * Lets synchronous code wait for a coroutine by spinning a local event loop, so timers and other
 * events keep running meanwhile.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace vx::bench {

// Runs the event loop until the task ends; its value, or its exception rethrown.
template<typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    // State comes in as parameters, which the coroutine frame keeps; captures would stay in the
    // lambda object.
    auto body = [](QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                   bool *done, QEventLoop *loop) -> QCoro::Task<> {
        try {
            result->emplace(co_await std::move(task));
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
        loop->quit();
    };
    body(std::move(task), &result, &error, &done, &loop);
    // A task that never suspends has already called quit(), which a loop not yet running ignores;
    // exec() would then hang.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace vx::bench
