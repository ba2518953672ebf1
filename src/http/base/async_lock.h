#pragma once

#include "utils/async_event.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>

namespace vx {

// A lock that coroutines wait for without blocking the event loop; first come, first served.
// Taking a free lock does not suspend.
class AsyncLock
{
public:
    // Holds the lock until destroyed.
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(std::shared_ptr<AsyncLock *> lock)
            : _lock(std::move(lock))
        {
        }
        Guard(Guard &&other) noexcept = default;
        Guard &operator=(Guard &&other) noexcept
        {
            release();
            _lock = std::move(other._lock);
            return *this;
        }
        ~Guard() { release(); }

    private:
        void release()
        {
            if (_lock && *_lock)
                (*_lock)->unlock();
            _lock.reset();
        }
        std::shared_ptr<AsyncLock *> _lock;
    };

    AsyncLock() = default;
    ~AsyncLock() { *_self = nullptr; }
    AsyncLock(const AsyncLock &) = delete;
    AsyncLock &operator=(const AsyncLock &) = delete;

    bool isLocked() const { return _locked; }

    QCoro::Task<Guard> acquire()
    {
        auto self = _self;
        if (_locked) {
            auto turn = std::make_shared<AsyncEvent>();
            _waiters.push_back(turn);
            co_await *turn;
            // unlock() handed the lock over; nothing to take.
        } else {
            _locked = true;
        }
        co_return Guard(self);
    }

private:
    void unlock()
    {
        if (_waiters.empty()) {
            _locked = false;
            return;
        }
        auto next = _waiters.front();
        _waiters.pop_front();
        next->complete();
    }

    bool _locked = false;
    std::deque<std::shared_ptr<AsyncEvent>> _waiters;
    // Lets guards outlive the lock harmlessly.
    std::shared_ptr<AsyncLock *> _self = std::make_shared<AsyncLock *>(this);
};

} // namespace vx
