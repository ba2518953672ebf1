/*
 * Checks how text is cut into matched and unmatched pieces and how those pieces become HTML.
 * Search matches come from highlightSpans, aliases inside a sentence from splitWithDelimiter and
 * aliasPieces, and highlightedHtml turns either kind of list into markup. foldedMarks goes from
 * text and search to marked text in one call. Escaping has to happen after matching, so that a
 * search sees the characters the user sees.
 */
#include "ui/elements/highlighted_text.h"

#include <gtest/gtest.h>

namespace vx {

// Matching ignores case but a piece keeps the text's own spelling. In "aab" the first "a" begins a
// match that fails, and the search must resume at the second "a" to find "ab"; in "xa" a match cut
// off by the end stays plain. Neighbouring matches, as in "aaaa", have no empty piece between
// them, and an empty text gives no pieces at all.
TEST(HighlightedText, PiecesOfASearch)
{
    using P = QList<TextPiece>;
    struct Case
    {
        const char *text;
        const char *search;
        P pieces;
    };
    const Case cases[] = {
        { "Hello world",
          "O",
          { { "Hell", false }, { "o", true }, { " w", false }, { "o", true }, { "rld", false } } },
        { "xaby", "ab", { { "x", false }, { "ab", true }, { "y", false } } },
        { "aab", "ab", { { "a", false }, { "ab", true } } },
        { "xa", "ab", { { "xa", false } } },
        { "aaaa", "aa", { { "aa", true }, { "aa", true } } },
        { "Ann", "", { { "Ann", false } } },
        { "", "a", {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(highlightSpans(QString::fromUtf8(c.text), QString::fromUtf8(c.search)), c.pieces)
            << c.text << " / " << c.search;
}

// Unlike search pieces, these lists keep empty strings: an alias at the start or the end of the
// sentence leaves an empty piece on that side. So "Bo and Bo" gives five pieces, the first and the
// last empty.
TEST(HighlightedText, AliasInASentence)
{
    const auto joined = [](const QString &name) {
        return name + QStringLiteral(" joined the group");
    };
    EXPECT_EQ(
        splitWithDelimiter(joined, QStringLiteral("Ann")),
        (QStringList { QString(), QStringLiteral("{Ann}"), QStringLiteral(" joined the group") }));
    const auto both = [](const QString &name) {
        return name + QStringLiteral(" and ") + name;
    };
    EXPECT_EQ(splitWithDelimiter(both, QStringLiteral("Bo")),
              (QStringList { QString(), QStringLiteral("{Bo}"), QStringLiteral(" and "),
                             QStringLiteral("{Bo}"), QString() }));
    // The pieces the view draws: the alias itself in place of each placeholder.
    EXPECT_EQ(aliasPieces(both(aliasPlaceholder(QStringLiteral("Bo"))), QStringLiteral("Bo")),
              (QList<TextPiece> { { QString(), false },
                                  { QStringLiteral("Bo"), true },
                                  { QStringLiteral(" and "), false },
                                  { QStringLiteral("Bo"), true },
                                  { QString(), false } }));
    // An alias that looks like markup stays text.
    EXPECT_TRUE(highlightedHtml(aliasPieces(QStringLiteral("{<i>} left"), QStringLiteral("<i>")),
                                Qt::red, Qt::transparent, 600)
                    .contains(QStringLiteral("&lt;i&gt;")));
}

TEST(HighlightedText, MarkupInTheTextStaysText)
{
    // The search "b" matches four times: in the opening tag, in "bold", in the closing tag and at
    // the end. Only matched pieces carry the weight, hence the count of 4 below.
    const QString html
        = highlightedHtml(highlightSpans(QStringLiteral("<b>bold</b> & b"), QStringLiteral("b")),
                          Qt::white, QColor(0x80, 0, 0, 0x80), 500);
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&amp;")));
    EXPECT_EQ(html.count(QStringLiteral("font-weight:500")), 4);
    // A text that looks like an argument of the template is inserted as it is.
    const QString tricky
        = highlightedHtml({ { QStringLiteral("%1 %2"), true } }, Qt::white, Qt::black, 500);
    EXPECT_TRUE(tricky.contains(QStringLiteral(">%1 %2</span>")));
}

TEST(HighlightedText, FoldedMarksOfEveryScript)
{
    struct Case
    {
        const char *text;
        const char *search;
        const char *styled;
    };
    // `[` and `]` stand for the opening and the closing of a mark.
    const Case cases[] = {
        { "Meet me, MEET", "meet", "[Meet] me, [MEET]" },
        { "Привет, ПРИВЕТ", "привет", "[Привет], [ПРИВЕТ]" },
        { "STRASSE or Straße", "straße", "[STRASSE] or [Straße]" },
        { "ΣΟΦΊΑ", "σοφία", "[ΣΟΦΊΑ]" },
        { "a<b> & c", "<B>", "a[&lt;b&gt;] &amp; c" },
        { "100% sure", "%", "100[%] sure" },
        { "nothing here", "x", "nothing here" },
        { "plain", "", "plain" },
    };
    // Qt::green written with its alpha first. The string contains no "]", so the second
    // replacement below touches just the closing marks.
    const QString open = QStringLiteral("<b><font color=\"#ff00ff00\">");
    for (const Case &c : cases) {
        QString expected = QString::fromUtf8(c.styled);
        expected.replace(QLatin1Char('['), open)
            .replace(QLatin1Char(']'), QStringLiteral("</font></b>"));
        EXPECT_EQ(TextHighlighter().foldedMarks(QString::fromUtf8(c.text),
                                                QString::fromUtf8(c.search), Qt::green),
                  expected)
            << c.text << " / " << c.search;
    }
}

} // namespace vx
