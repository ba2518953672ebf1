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

void ParallelTaskQueue::add(Job job)
{
    _state->waiting.push_back(std::move(job));
    startDue(_state);
}

void ParallelTaskQueue::startDue(const std::shared_ptr<State> &state)
{
    if (state->starting)
        return;
    state->starting = true;
    while (state->alive && state->running < state->limit && !state->waiting.empty()) {
        Job job = std::move(state->waiting.front());
        state->waiting.pop_front();
        ++state->running;
        run(std::move(job), state);
    }
    state->starting = false;
}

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
