#pragma once

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <utility>

namespace vx::test {

// Runs a coroutine to completion on a nested event loop and gives its result.
template<typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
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
