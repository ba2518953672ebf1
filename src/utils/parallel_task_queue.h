#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace vx {

// Runs asynchronous jobs in the order they were added, never more than `limit` at once. A job's
// failure is its own: the queue drops the exception and goes on with the next job. Jobs still
// waiting when the queue is destroyed never start; running ones finish on their own.
class ParallelTaskQueue
{
public:
    using Job = std::function<QCoro::Task<>()>;

    explicit ParallelTaskQueue(int limit);
    ~ParallelTaskQueue();
    ParallelTaskQueue(const ParallelTaskQueue &) = delete;
    ParallelTaskQueue &operator=(const ParallelTaskQueue &) = delete;

    // A ticket of a waiting job: remove() takes it out again until it has started.
    using Ticket = quint64;

    Ticket add(Job job);
    // Takes a job that has not started yet out of the queue; false once it has started.
    bool remove(Ticket ticket);

    int limit() const { return _state->limit; }
    int running() const { return _state->running; }
    int waiting() const { return int(_state->waiting.size()); }

private:
    struct State
    {
        int limit = 1;
        int running = 0;
        bool alive = true;
        // startDue is on the stack: a job that ends at once does not start the next one itself.
        bool starting = false;
        Ticket lastTicket = 0;
        std::deque<std::pair<Ticket, Job>> waiting;
    };

    static void startDue(const std::shared_ptr<State> &state);
    static QCoro::Task<> run(Job job, std::shared_ptr<State> state);

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace vx
