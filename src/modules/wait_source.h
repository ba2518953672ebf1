#pragma once

namespace vx {

// A service that steps wait on (an answer from the network, a connection). When the program
// ends, the registry closes it: it answers or fails every wait on it at once and takes no new
// one, so that no step stays suspended for an answer that would never come.
class WaitSource
{
public:
    virtual ~WaitSource() = default;
    virtual void closeWaits() = 0;
};

} // namespace vx
