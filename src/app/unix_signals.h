#pragma once

namespace vx {

// Turns SIGTERM, SIGINT and SIGHUP into a clean quit of the event loop.
void quitOnTerminationSignals();

} // namespace vx
