#include "format/case_folding.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(CaseFolding, FoldsEveryScriptTheSameInBothForms)
{
    const struct
    {
        QString text;
        QString folded;
    } cases[] = {
        { QStringLiteral("Hello, World 42"), QStringLiteral("hello, world 42") },
        { QStringLiteral("STRASSE Straße"), QStringLiteral("strasse strasse") },
        { QStringLiteral("Привет ЁЖ"), QStringLiteral("привет ёж") },
        { QStringLiteral("ΟΔΌΣ οδός"), QStringLiteral("οδόσ οδόσ") },
        { QStringLiteral("İı I"), QStringLiteral("i\u0307ı i") },
        { QStringLiteral("مرحبا 東京"), QStringLiteral("مرحبا 東京") },
        // Outside the basic plane: Deseret capitals fold to their small letters.
        { QStringLiteral("\U00010400\U00010401"), QStringLiteral("\U00010428\U00010429") },
        { QString(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(foldCase(c.text), c.folded);
        EXPECT_EQ(QString::fromStdString(foldCaseUtf8(c.text.toStdString())), c.folded);
        EXPECT_TRUE(containsFolded(c.text, c.folded));
    }
    // Invalid UTF-8 is kept, not cut off.
    const std::string broken = "AB\xff\xfe";
    EXPECT_EQ(foldCaseUtf8(broken).size(), broken.size());
}

TEST(CaseFolding, MatchesSpanTheCharactersTheyCameFrom)
{
    using Spans = QList<std::pair<qsizetype, qsizetype>>;
    const struct
    {
        const char *name;
        QString text;
        QString search;
        Spans spans;
    } cases[] = {
        { "each occurrence, in any case",
          QStringLiteral("Ab ab AB"),
          QStringLiteral("ab"),
          { { 0, 2 }, { 3, 5 }, { 6, 8 } } },
        { "a sharp s for two letters",
          QStringLiteral("Straße"),
          QStringLiteral("SS"),
          { { 4, 5 } } },
        { "two letters for a sharp s",
          QStringLiteral("STRASSE"),
          QStringLiteral("ß"),
          { { 4, 6 } } },
        { "half of a sharp s is the whole character",
          QStringLiteral("aßb"),
          QStringLiteral("s"),
          { { 1, 2 } } },
        { "the dotted capital",
          QStringLiteral("İZMİR"),
          QStringLiteral("i\u0307zmi\u0307r"),
          { { 0, 5 } } },
        { "a character outside the basic plane",
          QStringLiteral("x\U00010400y"),
          QStringLiteral("\U00010428"),
          { { 1, 3 } } },
        { "not overlapping", QStringLiteral("aaaa"), QStringLiteral("aa"), { { 0, 2 }, { 2, 4 } } },
        { "no search", QStringLiteral("abc"), QString(), {} },
        { "not found", QStringLiteral("abc"), QStringLiteral("x"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldedMatches(c.text, c.search), c.spans);
    }
}

} // namespace
} // namespace vx
