#pragma once

namespace vx {

// Log levels, lowest first; a record is written when its level is at or above the global level.
enum class LogLevel { verbose, debug, info, warning, error, fatal };

} // namespace vx
