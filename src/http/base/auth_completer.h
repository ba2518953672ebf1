#pragma once

#include "http/base/http_types.h"
#include "utils/async_event.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vx {

// The one-time outcome of an authorization or refresh attempt that callers of `authorization`
// wait for. Completes once; later completions are ignored.
class AuthCompleter
{
public:
    static std::shared_ptr<AuthCompleter> completed(AuthResultType result)
    {
        auto completer = std::make_shared<AuthCompleter>();
        completer->complete(result);
        return completer;
    }

    bool isCompleted() const { return _event.isDone(); }
    void complete(AuthResultType result)
    {
        if (_event.isDone())
            return;
        _result = result;
        _event.complete();
    }

    // The result, once there is one. Keeps the completer alive while waiting.
    static QCoro::Task<AuthResultType> wait(std::shared_ptr<AuthCompleter> completer)
    {
        co_await completer->_event;
        co_return completer->_result;
    }

private:
    AsyncEvent _event;
    AuthResultType _result = AuthResultType::FAIL;
};

} // namespace vx
