#pragma once

#include <QString>

#include <optional>

namespace vx {

// `name`, a file name built from an id or name that came from the network, when the sanitiser
// (file_name_sanitizer.h) leaves it unchanged; none otherwise. A changed name is refused, never
// used in its sanitised form: two ids that sanitise alike would share one file. Each refusal is
// logged as an error (logCommon), the name percent-encoded so that it stays on one line.
std::optional<QString> acceptedFileName(const QString &name);

} // namespace vx
