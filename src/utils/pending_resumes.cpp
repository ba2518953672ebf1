/*
 * Counts outstanding resumptions across all threads through shared tokens, each adding one while
 * it lives.
 */
#include "utils/pending_resumes.h"

#include <atomic>

namespace vx {

namespace {

// Tokens end on the database worker too.
std::atomic<int> pendingCount { 0 };

} // namespace

struct PendingResume::Token
{
    Token() { pendingCount.fetch_add(1, std::memory_order_relaxed); }
    // The release here pairs with the acquire in count(), making work done before a token ended
    // visible to the reader.
    ~Token() { pendingCount.fetch_sub(1, std::memory_order_acq_rel); }
    Token(const Token &) = delete;
    Token &operator=(const Token &) = delete;
};

PendingResume::PendingResume()
    : _token(std::make_shared<Token>())
{
}

int PendingResume::count()
{
    return pendingCount.load(std::memory_order_acquire);
}

} // namespace vx
