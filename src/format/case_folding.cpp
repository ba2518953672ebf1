/*
 * Folds text for comparisons that ignore case, and searches in folded text. Pure ASCII takes a
 * short path without ICU; other text goes through ICU's full folding, which can lengthen it, so
 * positions in the folded form are not positions in the original. The match search therefore folds
 * character by character and keeps a map back to the source. When ICU reports a failure, the text
 * is returned unfolded rather than an error raised.
 */
#include "format/case_folding.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vx {

namespace {

// The casts between Qt's and ICU's text pointers rely on both units having the same size.
static_assert(sizeof(QChar) == sizeof(UChar));

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Folds `length` units at `source` into `out` (replacing its contents).
void foldInto(const UChar *source, int32_t length, QString &out)
{
    // One unit folds to at most three.
    out.resize(qsizetype(length) * 3 + 1);
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = u_strFoldCase(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                    source, length, U_FOLD_CASE_DEFAULT, &error);
    // On overflow ICU returns the length it needs, so a second pass with exactly that size is
    // enough.
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(written);
        error = U_ZERO_ERROR;
        written = u_strFoldCase(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), source,
                                length, U_FOLD_CASE_DEFAULT, &error);
    }
    if (U_FAILURE(error)) {
        out = QString(reinterpret_cast<const QChar *>(source), length);
        return;
    }
    // Cuts the oversized buffer down to the units written; "ß" starts with room for 4 and ends
    // with the 2 of "ss".
    out.resize(written);
}

struct CaseMapClose
{
    void operator()(UCaseMap *map) const { ucasemap_close(map); }
};

// One case map per thread: ICU's case maps are not shared between threads.
UCaseMap *threadCaseMap()
{
    thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        UErrorCode error = U_ZERO_ERROR;
        UCaseMap *made = ucasemap_open("", U_FOLD_CASE_DEFAULT, &error);
        return std::unique_ptr<UCaseMap, CaseMapClose>(U_SUCCESS(error) ? made : nullptr);
    }();
    return map.get();
}

} // namespace

QString foldCase(QStringView text)
{
    if (isAscii(text)) {
        QString folded(text.size(), Qt::Uninitialized);
        QChar *out = folded.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar(asciiLower(text[i].unicode()));
        return folded;
    }
    QString folded;
    foldInto(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), folded);
    return folded;
}

std::string foldCaseUtf8(std::string_view text)
{
    std::string folded(text);
    if (isAscii(text)) {
        for (char &c : folded)
            if (c >= 'A' && c <= 'Z')
                c = char(c + ('a' - 'A'));
        return folded;
    }
    // Without a case map the text comes back as it was, since `folded` still holds the plain copy.
    UCaseMap *map = threadCaseMap();
    if (!map)
        return folded;
    folded.resize(text.size() * 3 + 1);
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = ucasemap_utf8FoldCase(map, folded.data(), int32_t(folded.size()), text.data(),
                                            int32_t(text.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(std::size_t(written));
        error = U_ZERO_ERROR;
        written = ucasemap_utf8FoldCase(map, folded.data(), int32_t(folded.size()), text.data(),
                                        int32_t(text.size()), &error);
    }
    // `folded` may hold partial output by now, so the result is made from the input again.
    if (U_FAILURE(error))
        return std::string(text);
    folded.resize(std::size_t(written));
    return folded;
}

bool containsFolded(QStringView text, QStringView foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return true;
    // ASCII folds to ASCII: Qt's own comparison without a copy.
    if (isAscii(text))
        return isAscii(foldedNeedle) && text.contains(foldedNeedle, Qt::CaseInsensitive);
    // Only the text is folded here; a needle with capitals would find nothing on this path.
    return foldCase(text).contains(foldedNeedle);
}

QList<std::pair<qsizetype, qsizetype>> foldedMatches(QStringView text, QStringView search)
{
    QList<std::pair<qsizetype, qsizetype>> matches;
    const QString needle = foldCase(search);
    if (needle.isEmpty())
        return matches;
    // The folded text, and for each of its units the character of `text` it came from.
    QString folded;
    // Runs parallel to `folded`. For "Straße" the folded text is "strasse", and its units 4 and 5
    // both map to [4, 5), the "ß".
    std::vector<std::pair<qsizetype, qsizetype>> origin;
    folded.reserve(text.size());
    origin.reserve(std::size_t(text.size()));
    QString piece;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is folded as one character, since neither half folds by itself; an
        // unpaired half is taken as a single unit.
        const qsizetype length
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                               : 1;
        foldInto(reinterpret_cast<const UChar *>(text.utf16() + i), int32_t(length), piece);
        folded += piece;
        // One entry for each folded unit, so a character that grows is entered several times.
        for (qsizetype k = 0; k < piece.size(); ++k)
            origin.emplace_back(i, i + length);
        i += length;
    }
    qsizetype from = 0;
    while ((from = folded.indexOf(needle, from)) >= 0) {
        // The part runs from the start of the first matched unit's character to the end of the
        // last one's, which widens a match that covers half of a folded "ß" to the whole letter.
        const qsizetype start = origin[std::size_t(from)].first;
        const qsizetype end = origin[std::size_t(from + needle.size() - 1)].second;
        // A match that starts inside the last part's characters joins it.
        if (!matches.isEmpty() && start < matches.last().second)
            matches.last().second = std::max(matches.last().second, end);
        else
            matches.append({ start, end });
        from += needle.size();
    }
    return matches;
}

} // namespace vx
