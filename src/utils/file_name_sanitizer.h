#pragma once

#include <QString>

namespace vx {

// Makes a single, safe file name of an id or name that came from the network: no directory
// separators, no "." or "..", no NUL or control characters, never absolute, never empty.
// Names that are already safe come back unchanged.
QString sanitizeFileName(const QString &name);

} // namespace vx
