#pragma once

#include "test_util.h"

#include <QString>

#include <exception>
#include <optional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vx::test {

// test::await for a task that may throw: QCoro 0.8's waitFor never leaves its nested event loop
// when the awaited task throws, so the error is caught inside and raised again here.
template<typename T> T awaitThrowing(QCoro::Task<T> task)
{
    std::exception_ptr error;
    auto guarded
        = [](QCoro::Task<T> task, std::exception_ptr *error) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(task);
        } catch (...) {
            *error = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = await(guarded(std::move(task), &error));
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

// The base64 body of a PEM text as one line: the lines between the first and the last.
inline QString pemBase64Body(const char *pem)
{
    QStringList lines = QString::fromLatin1(pem).split(u'\n');
    return lines.mid(1, lines.size() - 2).join(QString());
}

} // namespace vx::test
