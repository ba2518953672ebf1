/*
 * Cuts texts into plain and highlighted pieces and turns them into markup for QML. Search
 * highlighting and alias highlighting each build a list of TextPiece and share one HTML writer,
 * while the case-folded marks write simpler tags straight from match ranges. Text is escaped only
 * after it has been cut, so positions refer to the raw characters. Nothing is kept between calls.
 */
#include "ui/elements/highlighted_text.h"

#include "format/case_folding.h"

namespace vx {

QList<TextPiece> highlightSpans(const QString &text, const QString &search)
{
    if (search.isEmpty())
        return { { text, false } };
    const QString lowerText = text.toLower();
    const QString lowerSearch = search.toLower();
    QList<TextPiece> pieces;
    qsizetype from = 0;
    // Lower case may change a text's length (rare letters): then the text is matched as it is.
    const bool sameLength = lowerText.size() == text.size();
    const QString &haystack = sameLength ? lowerText : text;
    while (from <= text.size()) {
        const qsizetype at = haystack.indexOf(sameLength ? lowerSearch : search, from);
        if (at < 0)
            break;
        if (at > from)
            pieces.append({ text.mid(from, at - from), false });
        pieces.append({ text.mid(at, search.size()), true });
        // The search is not empty here, so each round moves on. "abcABC" searched for "bc" finds 1
        // and then 4 and gives "a", "bc", "A", "BC", the marked ones in bold type later; from is
        // then 6, the next search fails and no tail is added.
        from = at + search.size();
    }
    if (from < text.size())
        pieces.append({ text.mid(from), false });
    return pieces;
}

QString aliasPlaceholder(const QString &alias)
{
    return QLatin1Char('{') + alias + QLatin1Char('}');
}

QStringList splitWithDelimiter(const std::function<QString(const QString &)> &build,
                               const QString &alias)
{
    const QString placeholder = aliasPlaceholder(alias);
    // The braces keep the separator from being empty, even for an empty alias. N placeholders give
    // N + 1 pieces, so one is put back after every piece but the last.
    const QStringList pieces = build(placeholder).split(placeholder);
    QStringList parts;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        parts.append(pieces[i]);
        if (i + 1 < pieces.size())
            parts.append(placeholder);
    }
    return parts;
}

QList<TextPiece> aliasPieces(const QString &sentence, const QString &alias)
{
    const QString placeholder = aliasPlaceholder(alias);
    QList<TextPiece> pieces;
    // The sentence is already built with the placeholder in it, so the builder ignores its
    // argument. For the alias "Ann", "{Ann} left" gives an empty plain piece, "Ann" highlighted
    // and " left".
    for (const QString &part :
         splitWithDelimiter([&](const QString &) { return sentence; }, alias)) {
        if (part == placeholder)
            pieces.append({ alias, true });
        else
            pieces.append({ part, false });
    }
    return pieces;
}

QString highlightedHtml(const QList<TextPiece> &pieces, const QColor &color,
                        const QColor &background, int weight)
{
    QString html;
    for (const TextPiece &piece : pieces) {
        // Keeps runs of spaces and line breaks as the plain text shows them.
        QString escaped = piece.text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        if (!piece.highlighted) {
            html += escaped;
            continue;
        }
        // The text goes in last: a "%1" typed by a user would otherwise be taken for a place
        // marker and replaced by a later argument.
        html += QStringLiteral("<span style=\"color:%1;background-color:%2;font-weight:%3\">%4"
                               "</span>")
                    .arg(color.name(QColor::HexArgb), background.name(QColor::HexArgb))
                    .arg(weight)
                    .arg(escaped);
    }
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html
        + QStringLiteral("</span>");
}

TextHighlighter::TextHighlighter(QObject *parent)
    : QObject(parent)
{
}

QString TextHighlighter::html(const QString &text, const QString &search, const QColor &color,
                              const QColor &background, int weight) const
{
    return highlightedHtml(highlightSpans(text, search), color, background, weight);
}

QString TextHighlighter::foldedMarks(const QString &text, const QString &search,
                                     const QColor &color) const
{
    const QString open
        = QStringLiteral("<b><font color=\"") + color.name(QColor::HexArgb) + QStringLiteral("\">");
    QString styled;
    qsizetype at = 0;
    // The ranges must come in ascending order without overlaps, since the text between them is
    // copied from the end of the previous one. Escaping the whole text first would shift them: "&"
    // alone grows to five characters.
    for (const auto &[start, end] : foldedMatches(text, search)) {
        styled += text.mid(at, start - at).toHtmlEscaped();
        styled
            += open + text.mid(start, end - start).toHtmlEscaped() + QStringLiteral("</font></b>");
        at = end;
    }
    // Without a match, at is still 0 and the whole text comes out escaped and unmarked.
    return styled + text.mid(at).toHtmlEscaped();
}

QString TextHighlighter::aliasHtml(const QString &sentence, const QString &alias,
                                   const QColor &color, int weight) const
{
    return highlightedHtml(aliasPieces(sentence, alias), color, Qt::transparent, weight);
}

} // namespace vx
