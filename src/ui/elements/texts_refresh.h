#pragma once

namespace vx {

// The interface's language changed: every `Texts` of every engine is read again, so the
// screens show the new language at once.
void refreshTexts();

} // namespace vx
