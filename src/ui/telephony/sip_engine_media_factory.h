#pragma once

#include "model/wire/config.h"
#include "sip/sip_call.h"

#include <memory>
#include <optional>

namespace vx {

// The media of one telephone call on a GStreamer media engine, with the ICE servers of the
// configuration. VANTRELUX_TEST_MEDIA=1 takes test sources on the loopback address (the
// end-to-end runs on machines without a microphone).
std::unique_ptr<sip::SipMediaSession> makeEngineMediaSession(const std::optional<IceServers> &ice);

} // namespace vx
