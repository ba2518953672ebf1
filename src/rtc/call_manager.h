#pragma once

namespace vx {

// The call engine, as the actions reach it; the calls layer implements it.
class CallManager
{
public:
    virtual ~CallManager() = default;

    // Ends, declines or cancels the running call and tells the service.
    virtual void hangup() = 0;
    // Asks the service for a call of this user and hangs it up, rings it again or restores it.
    virtual void initCallIfExists() = 0;
};

} // namespace vx
