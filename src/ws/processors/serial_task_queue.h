#pragma once

#include "utils/async_event.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

// Runs asynchronous jobs one at a time, in the order they were added. A job's failure is its
// own: the queue drops what it throws and goes on with the next one.
class SerialTaskQueue
{
public:
    using Job = std::function<QCoro::Task<>()>;

    SerialTaskQueue();
    ~SerialTaskQueue();
    SerialTaskQueue(const SerialTaskQueue &) = delete;
    SerialTaskQueue &operator=(const SerialTaskQueue &) = delete;

    void add(Job job);
    // Completes once every job added so far, and every job they added, has run.
    QCoro::Task<> whenEmpty();

    // Jobs waiting or running.
    int size() const { return int(_state->jobs.size()) + (_state->running ? 1 : 0); }

private:
    struct State
    {
        bool running = false;
        bool alive = true;
        std::deque<Job> jobs;
        std::vector<std::shared_ptr<AsyncEvent>> emptyWaiters;
    };
    static QCoro::Task<> drain(std::shared_ptr<State> state);

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace vx
