#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace vx {

// Captions are laid out at most this many logical pixels wide.
inline constexpr double kLongestLineLayoutWidth = 500;

// How far the longest line of `text` reaches when it is laid out from the left edge in `font`
// (the body style of the theme), its size replaced by `fontSize` pixels when given, at most 500
// pixels wide: the greatest width that the text of one line takes, right-to-left lines as much
// as left-to-right ones. 0.0 for the empty text. Message bubbles with media fit their width to
// it.
double calcLongestLineEnd(const QFont &font, std::optional<double> fontSize, const QString &text);

} // namespace vx
