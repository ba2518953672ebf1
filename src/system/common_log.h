#pragma once

#include "system/log_level.h"

#include <QString>

namespace vx {

// Logs to the module COMMON once the logger factory is ready, and to standard error before (tests
// and the first steps of start-up). For helpers that have no logger of their own; event loop only.
void logCommon(LogLevel level, const QString &message);

} // namespace vx
