#pragma once

#include <chrono>
#include <exception>

namespace vx {

// Which failures of a request are sent again.
enum class RetryMode {
    // Never (the GET with a body, the stream once it has started).
    None,
    // Retried statuses and every failure without an answer: for GET, PUT and DELETE, which the
    // server may see twice without harm.
    Idempotent,
    // Only failures that certainly never reached the server (refused, host not found, TLS
    // handshake failed, connect time-out): a POST must not be sent twice.
    NeverSent,
};

namespace retry {

// At most this many retries, so at most four attempts.
inline constexpr int kMaxRetries = 3;

// The wait before retry number `retry` (0-based): 1 s, 3 s, 5 s.
std::chrono::milliseconds delay(int retry);

// Statuses that say "try again later": 408, 429, 440, 460, 499, 500, 502, 503, 504, 520 to 525,
// 527, 598, 599.
bool isRetriedStatus(int status);

// Whether the failure of one attempt (a transport exception) is worth another attempt.
bool shouldRetry(RetryMode mode, const std::exception_ptr &failure);

} // namespace retry
} // namespace vx
