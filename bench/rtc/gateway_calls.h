#pragma once

#include "call_person.h"
#include "test_gateway.h"
#include "turn_relay.h"

#include <memory>

namespace vx::bench {

// Calls between two programs (call drivers, each its own HOME) through the test gateway and its
// stand-in media server, relayed only through coturn: A calls, B takes the call at once.
class GatewayCalls
{
public:
    // False when the gateway or a person did not come up.
    bool start(test::TurnRelay &relay);

    struct Figures
    {
        // From A's startOutgoingCall to B's first decoded audio buffer, and to B's first buffer
        // loud with A's tone; negative when none came.
        double heardMs = -1;
        double toneMs = -1;
    };
    Figures call();

private:
    gateway::TestGateway _gateway;
    std::unique_ptr<test::CallPerson> _a;
    std::unique_ptr<test::CallPerson> _b;
};

} // namespace vx::bench
