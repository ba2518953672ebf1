/*
 * Turns any text into a single usable path component by replacing characters one for one, then
 * trimming white space.
 */
#include "utils/file_name_sanitizer.h"

namespace vx {

QString sanitizeFileName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            result += QLatin1Char('_');
        else
            result += c;
    }
    // Windows drive prefixes ("C:") make a name absolute there.
    if (result.size() >= 2 && result[1] == QLatin1Char(':'))
        result[1] = QLatin1Char('_');
    result = result.trimmed();
    // Checked after trimming, which can itself leave nothing: a name of blanks becomes "_", and
    // ".." becomes "_..".
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("_") + result;
    return result;
}

} // namespace vx
