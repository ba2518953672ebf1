#pragma once

#include <memory>

namespace vx {

// Suspended steps that are sure to resume: their answer is under way (a database job, an HTTP
// exchange, a timer) or their resumption is posted to the event loop. The program's end runs the
// event loop until none is left, so that no step stays suspended with all it holds.
class PendingResume
{
public:
    // Counts one step from construction until the last copy is gone; copies share the count, so
    // that it can travel inside copyable callbacks and across threads.
    PendingResume();

    // Steps counted now, in the whole program.
    static int count();

private:
    struct Token;
    std::shared_ptr<Token> _token;
};

} // namespace vx
