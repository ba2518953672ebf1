/*
 * Blocks a test on a coroutine without a result by means of a nested event loop, and replaces HOME
 * for the lifetime of an object.
 */
#include "test_util.h"

namespace vx::test {

namespace {
QCoro::Task<> runVoid(QCoro::Task<> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace

void await(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    runVoid(std::move(task), &error, &done, &loop);
    // A task that never suspended has already called quit() on a loop that was not running; exec()
    // would then wait forever.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

TempHome::TempHome()
    : _previous(qgetenv("HOME"))
    , _hadPrevious(qEnvironmentVariableIsSet("HOME"))
{
    qputenv("HOME", _dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    // A HOME that was unset is removed again, not left as an empty variable.
    if (_hadPrevious)
        qputenv("HOME", _previous);
    else
        qunsetenv("HOME");
}

} // namespace vx::test
