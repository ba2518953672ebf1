#pragma once

#include "driver_steps_groups.h"

namespace vx::driver {

// The steps of the realtime client driver that send and receive the message contents other than
// texts. "contents": makes the channel "Feed", then sends the peer a sticker, a link to the user
// --target, a link to the channel and a text, forwards that text to the peer, and prints
// "channel <id>" and "sent". "voice": sends the peer the recording at --target as a voice note
// and prints "sent" once it is. "invited": starts without contacts and waits until an invitation
// from the peer is stored. Each reports what it stored.
bool isContentsStep(const QString &step);
QCoro::Task<nlohmann::ordered_json> runContentsStep(GroupStepArguments arguments);

} // namespace vx::driver
