#pragma once

#include "utils/async_event.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vx {

// A yes-or-no outcome reported to whoever dispatched an action. Copies share one outcome; the
// first report counts and later ones leave it unchanged.
class BoolCompleter
{
public:
    BoolCompleter()
        : _state(std::make_shared<State>())
    {
    }

    void complete(bool value) const
    {
        if (_state->value)
            return;
        _state->value = value;
        _state->event.complete();
    }
    bool isCompleted() const { return _state->value.has_value(); }
    // None until completed.
    std::optional<bool> value() const { return _state->value; }

    // Completes with the outcome once there is one.
    QCoro::Task<bool> future() const
    {
        const std::shared_ptr<State> state = _state;
        co_await state->event;
        co_return *state->value;
    }

private:
    struct State
    {
        std::optional<bool> value;
        AsyncEvent event;
    };
    std::shared_ptr<State> _state;
};

// Completes the completer when there is one.
inline void completeWith(const std::optional<BoolCompleter> &completer, bool value)
{
    if (completer)
        completer->complete(value);
}

} // namespace vx
