#pragma once

#include <QString>

namespace vx {

// True when the text is exactly one emoji by Unicode's emoji properties: a recommended emoji
// (a sequence with skin tones, joiners, flags or keycaps included), or one pictographic code
// point with emoji status, optionally with the emoji presentation selector. Signs such as "€",
// "…" or letters such as "は" are not emoji. The composer sends such a text as EMOJI.
bool isSingleEmojiText(const QString &text);

} // namespace vx
