#pragma once

namespace vx {

// The dialogs of the calls layer that the actions open; the interface layer implements it.
class CallDialogs
{
public:
    virtual ~CallDialogs() = default;

    // The pending callback requests, in the program's dialog frame over the root navigator.
    virtual void showCallbackRequests() = 0;
};

} // namespace vx
