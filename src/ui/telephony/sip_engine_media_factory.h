#pragma once

#include "model/wire/config.h"
#include "sip/sip_call.h"

#include <memory>
#include <optional>

namespace vx {

// The media of one telephone call on a GStreamer media engine, with the ICE servers of the
// configuration and the media options of the environment (GstMediaOptions::fromEnvironment).
std::unique_ptr<sip::SipMediaSession> makeEngineMediaSession(const std::optional<IceServers> &ice);

} // namespace vx
