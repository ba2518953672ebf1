/*
 * Implements the header lookup and the checks that turn a bad status or a closed client into
 * exceptions.
 */
#include "http/base/http_errors.h"

namespace vx {

std::optional<QByteArray> HttpAnswer::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The base is built before the member, so the status is read before the answer is moved away.
HttpStatusException::HttpStatusException(HttpAnswer answer)
    : HttpException(QStringLiteral("HTTP status ") + QString::number(answer.status))
    , _answer(std::move(answer))
{
}

void ensureAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw HttpClientClosedException(QStringLiteral("HTTP client closed"));
}

} // namespace vx
