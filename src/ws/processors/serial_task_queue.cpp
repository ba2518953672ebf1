/*
 * Adding a job to an idle queue starts a drain loop that awaits the jobs in turn; the loop co-owns
 * the state, so it can outlive the queue and then ends after the job it is running.
 */
#include "ws/processors/serial_task_queue.h"

namespace vx {

SerialTaskQueue::SerialTaskQueue() = default;

SerialTaskQueue::~SerialTaskQueue()
{
    _state->alive = false;
    _state->jobs.clear();
}

void SerialTaskQueue::add(Job job)
{
    _state->jobs.push_back(std::move(job));
    if (!_state->running)
        drain(_state);
}

QCoro::Task<> SerialTaskQueue::whenEmpty()
{
    if (!_state->running && _state->jobs.empty())
        co_return;
    auto empty = std::make_shared<AsyncEvent>();
    _state->emptyWaiters.push_back(empty);
    co_await *empty;
}

QCoro::Task<> SerialTaskQueue::drain(std::shared_ptr<State> state)
{
    state->running = true;
    while (state->alive && !state->jobs.empty()) {
        // Held here until the await ends: a lambda coroutine reads its captures from this object.
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        try {
            QCoro::Task<> running = job();
            co_await std::move(running);
        } catch (...) {
            // The job logs its own failures; the ones behind it still run.
        }
    }
    // Reset before the waiters wake, so that one adding a job starts a new drain.
    state->running = false;
    auto waiters = std::move(state->emptyWaiters);
    state->emptyWaiters.clear();
    for (const auto &waiter : waiters)
        waiter->complete();
}

} // namespace vx
