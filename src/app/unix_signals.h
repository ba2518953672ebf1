#pragma once

namespace vx {

// Catches SIGTERM, SIGINT and SIGHUP from now on, before any toolkit object exists; a signal
// caught this early waits for quitOnTerminationSignals.
void catchTerminationSignals();

// Turns the caught signals (earlier ones included) into a clean quit of the event loop. Needs
// the application object.
void quitOnTerminationSignals();

} // namespace vx
