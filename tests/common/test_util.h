#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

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

// The instant that tests with a set clock call now: 2023-11-14 22:13:20 UTC.
inline constexpr qint64 kNow = 1'700'000'000'000;

// A QString of UTF-8 text, for literals outside Latin-1.
inline QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

namespace await_detail {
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
} // namespace await_detail

// Runs a coroutine to completion on a nested event loop and gives its result; an exception
// thrown by the coroutine is rethrown here.
template<typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    await_detail::runInto<T>(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void await(QCoro::Task<> task);

// Lets the events posted so far, and those they post in turn, run.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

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
