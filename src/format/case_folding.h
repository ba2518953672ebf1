#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <utility>

namespace vx {

// Unicode's full default case folding (ICU), the same for every language, so that texts that
// differ only in case compare equal: "Straße" and "STRASSE" fold to "strasse", "ΟΔΌΣ" and "οδός"
// to "οδόσ" (the final sigma as the plain one), "Привет" to "привет". The Turkish letters keep
// their own forms: the dotted capital "İ" folds to "i" followed by the combining dot U+0307, the
// dotless "ı" stays itself, and the plain "I" folds to "i". Texts without letters of a case
// (Arabic, CJK) stay as they are. Safe on any thread.
QString foldCase(QStringView text);
// The same folding of UTF-8 text (invalid sequences are kept as they are).
std::string foldCaseUtf8(std::string_view text);

// Whether `text`, folded, holds `foldedNeedle` (already folded); an empty needle is held by
// every text.
bool containsFolded(QStringView text, QStringView foldedNeedle);

// The parts of `text` whose folded form holds the folded `search`, as [start, end) positions of
// `text`, found from the left without overlaps. A part spans whole characters: "ß" is one part
// for the search "ss", and for the search "s" too. None for an empty search.
QList<std::pair<qsizetype, qsizetype>> foldedMatches(QStringView text, QStringView search);

} // namespace vx
