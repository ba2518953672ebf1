/*
 * Starts queued jobs in order while fewer than the limit are running. Each finished job frees its
 * slot and calls startDue again. Running jobs share the state, so it outlives the queue until they
 * end.
 */
#include "utils/parallel_task_queue.h"

#include <algorithm>

namespace vx {

ParallelTaskQueue::ParallelTaskQueue(int limit)
{
    _state->limit = std::max(1, limit);
}

ParallelTaskQueue::~ParallelTaskQueue()
{
    _state->alive = false;
    _state->waiting.clear();
}

ParallelTaskQueue::Ticket ParallelTaskQueue::add(Job job)
{
    const Ticket ticket = ++_state->lastTicket;
    _state->waiting.emplace_back(ticket, std::move(job));
    startDue(_state);
    return ticket;
}

bool ParallelTaskQueue::remove(Ticket ticket)
{
    auto &waiting = _state->waiting;
    const auto it = std::find_if(waiting.begin(), waiting.end(),
                                 [ticket](const auto &entry) { return entry.first == ticket; });
    if (it == waiting.end())
        return false;
    waiting.erase(it);
    return true;
}

void ParallelTaskQueue::startDue(const std::shared_ptr<State> &state)
{
    // A job that ends at once calls back in here; the loop already running picks up the next job,
    // so the stack does not grow with the queue.
    if (state->starting)
        return;
    state->starting = true;
    while (state->alive && state->running < state->limit && !state->waiting.empty()) {
        Job job = std::move(state->waiting.front().second);
        state->waiting.pop_front();
        ++state->running;
        run(std::move(job), state);
    }
    state->starting = false;
}

// The job is taken by value so that its captures live in the coroutine frame until it ends.
QCoro::Task<> ParallelTaskQueue::run(Job job, std::shared_ptr<State> state)
{
    try {
        co_await job();
    } catch (...) {
        // The job reports its own failures.
    }
    --state->running;
    startDue(state);
}

} // namespace vx
