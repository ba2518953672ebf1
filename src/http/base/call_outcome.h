#pragma once

#include "http/base/api_call.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace vx {

// What a call of an API class ended with, so that an action goes on after the call instead of
// inside a callback (a coroutine lambda must capture nothing). Lives on the action's frame for
// the duration of the awaited call.
template<typename T = void> struct CallOutcome
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    std::optional<Value> value;
    std::exception_ptr error;
    QStringList stack;
    // The name of the case callback that ran ("notFound", ...), if any.
    QString caseName;

    bool succeeded() const { return value.has_value(); }
    bool failed() const { return error != nullptr; }

    SuccessCallback<T> success()
    {
        if constexpr (std::is_void_v<T>)
            return [this] {
                value = true;
            };
        else
            return [this](T answer) {
                value.emplace(std::move(answer));
            };
    }
    FailureCallback failure()
    {
        return [this](std::exception_ptr e, const QStringList &s) {
            error = e;
            stack = s;
        };
    }
    CaseCallback onCase(QString name)
    {
        return [this, name] {
            caseName = name;
        };
    }
};

} // namespace vx
