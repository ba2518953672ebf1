/*
 * Decides whether a text is exactly one emoji by asking ICU about the whole string first and then
 * about its single code point.
 */
#include "format/emoji_text.h"

#include <unicode/uchar.h>

namespace vx {

namespace {

constexpr char32_t kPresentationSelector = 0xFE0F;

bool isPictographicEmoji(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI)
        && u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

} // namespace

bool isSingleEmojiText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The recommended set covers every sequence (flags, keycaps, modifiers, joiners, tags).
    static_assert(sizeof(QChar) == sizeof(UChar));
    if (u_stringHasBinaryProperty(reinterpret_cast<const UChar *>(text.utf16()),
                                  int32_t(text.size()), UCHAR_RGI_EMOJI))
        return true;
    // The fallback works on code points, so a surrogate pair counts as one. A bare U+2764 passes
    // here, while "1" has emoji status but is not pictographic and fails.
    const QList<uint> points = text.toUcs4();
    if (points.size() == 2 && points[1] == kPresentationSelector)
        return isPictographicEmoji(points[0]);
    return points.size() == 1 && isPictographicEmoji(points[0]);
}

} // namespace vx
