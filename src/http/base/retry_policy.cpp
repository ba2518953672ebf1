/*
 * Decides whether a failed attempt is repeated and how long to wait before that. The two answers
 * are independent: nothing here counts attempts, so the caller has to keep to kMaxRetries.
 */
#include "http/base/retry_policy.h"

#include "http/base/http_errors.h"

#include <algorithm>
#include <array>

namespace vx::retry {

std::chrono::milliseconds delay(int retry)
{
    static constexpr std::array<int, 3> kDelays { 1000, 3000, 5000 };
    // Numbers outside the table use its nearest end: -1 waits 1000 ms and 7 waits 5000 ms.
    return std::chrono::milliseconds(kDelays[std::clamp(retry, 0, int(kDelays.size()) - 1)]);
}

bool isRetriedStatus(int status)
{
    static constexpr std::array kStatuses { 408, 429, 440, 460, 499, 500, 502, 503, 504,
                                            520, 521, 522, 523, 524, 525, 527, 598, 599 };
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

bool shouldRetry(RetryMode mode, const std::exception_ptr &failure)
{
    // A null pointer must not reach rethrow_exception, so it is sorted out first.
    if (mode == RetryMode::None || !failure)
        return false;
    try {
        // Rethrowing is how the type inside the exception_ptr is found; every branch below
        // returns, so nothing escapes.
        std::rethrow_exception(failure);
    } catch (const SocketException &e) {
        return mode == RetryMode::Idempotent || e.neverSent();
    } catch (const HttpStatusException &e) {
        // A status means that the server has answered, so NeverSent refuses it whatever the
        // number.
        return mode == RetryMode::Idempotent && isRetriedStatus(e.status());
    } catch (const HttpTimeoutException &e) {
        // A connect time-out ends the attempt before the request went out.
        return mode == RetryMode::Idempotent || e.connecting();
    } catch (const HttpProtocolException &) {
        return mode == RetryMode::Idempotent;
    } catch (...) {
        // Cancellation, a closed client, malformed data.
        return false;
    }
}

} // namespace vx::retry
