#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <ostream>
#include <utility>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vx::test {

namespace detail {
template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                      bool *done, QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

// Runs a coroutine to completion on a nested event loop and gives its result; an exception
// thrown by the coroutine is rethrown here.
template<typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::runInto<T>(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void await(QCoro::Task<> task);

// A temporary HOME for a test: set on construction, restored on destruction.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _hadPrevious;
};

} // namespace vx::test
