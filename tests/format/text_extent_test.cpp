#include "format/text_extent.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace vx {
namespace {

QFont bodyFont(int pixels = 14)
{
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixels);
    return font;
}

double advance(const QString &text, int pixels = 14)
{
    return QFontMetricsF(bodyFont(pixels)).horizontalAdvance(text);
}

TEST(TextExtent, LongestLineEnd)
{
    const QString longText = QStringLiteral("word ").repeated(200).trimmed();
    struct Case
    {
        const char *name;
        QString text;
        std::optional<double> fontSize;
        double expected; // -1: checked below
    };
    const Case cases[] = {
        { "empty", QString(), std::nullopt, 0.0 },
        { "one line", QStringLiteral("Hello there"), std::nullopt,
          advance(QStringLiteral("Hello there")) },
        { "the longer of two lines", QStringLiteral("short\na much longer second line"),
          std::nullopt, advance(QStringLiteral("a much longer second line")) },
        { "a right-to-left line reaches as far as its text",
          QString::fromUtf8("שלום לכולם, מה שלומכם"), std::nullopt,
          advance(QString::fromUtf8("שלום לכולם, מה שלומכם")) },
        { "the size given replaces the font's", QStringLiteral("Hello there"), 28.0,
          advance(QStringLiteral("Hello there"), 28) },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(calcLongestLineEnd(bodyFont(), c.fontSize, c.text), c.expected, 1.0) << c.name;

    const double wrapped = calcLongestLineEnd(bodyFont(), std::nullopt, longText);
    EXPECT_LE(wrapped, kLongestLineLayoutWidth) << "wrapped at 500";
    EXPECT_GT(wrapped, kLongestLineLayoutWidth - advance(QStringLiteral("word ")) - 1);
    const double unbroken = calcLongestLineEnd(bodyFont(), std::nullopt, QString(300, u'x'));
    EXPECT_LE(unbroken, kLongestLineLayoutWidth) << "a word longer than a line is broken";
    EXPECT_GT(unbroken, kLongestLineLayoutWidth - advance(QStringLiteral("x")) - 1);
}

} // namespace
} // namespace vx
