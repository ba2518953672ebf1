// Where a bubble puts its text and status line, laid out in the theme's font (Noto Sans, from
// the fonts-noto-core package that scripts/setup installs).
#include "ui/chat/message_layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace vx {
namespace {

QFont themeFont()
{
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(16);
    return font;
}

TEST(MessageLayout, TheStatusGoesAfterTheLastLineWhenItFits)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Sans")));
    const QFont font = themeFont();
    const QFontMetricsF metrics(font);
    constexpr double kMax = 528; // 800 × 0.66
    // An empty text: the status alone, at the top.
    const MessageTextPlacement empty = placeMessageText({}, font, kMax, 100);
    EXPECT_EQ(empty.width, 100);
    EXPECT_EQ(empty.height, 20);
    EXPECT_EQ(empty.statusTop, 0);
    EXPECT_TRUE(empty.statusInline);

    const MessageTextPlacement shortText = placeMessageText(QStringLiteral("Hi"), font, kMax, 100);
    EXPECT_TRUE(shortText.statusInline);
    EXPECT_NEAR(shortText.width, metrics.horizontalAdvance(QStringLiteral("Hi")) + 100, 1);
    EXPECT_LT(shortText.width, kMax);

    // A line that ends within 100 of the text width: the status goes under it and the bubble
    // takes its widest.
    QString nearEdge;
    while (metrics.horizontalAdvance(nearEdge + QStringLiteral("w")) < kMax - 20 - 60)
        nearEdge += QStringLiteral("w");
    const MessageTextPlacement under = placeMessageText(nearEdge, font, kMax, 100);
    EXPECT_FALSE(under.statusInline);
    EXPECT_EQ(under.width, kMax);
    EXPECT_GT(under.statusTop, 0);

    // An expanded content always takes the full width.
    EXPECT_EQ(placeMessageText(QStringLiteral("Hi"), font, kMax, 100, true).width, kMax);

    // Long text wraps at the text width and grows the bubble downwards.
    const MessageTextPlacement wrapped
        = placeMessageText(QString(QStringLiteral("word ")).repeated(60), font, kMax, 100);
    EXPECT_EQ(wrapped.textWidth, kMax - 20);
    EXPECT_GT(wrapped.height, 3 * metrics.height());
    EXPECT_LE(wrapped.width, kMax);
}

// Each line break starts a line: the bubble is as high as its lines and as wide as the widest.
TEST(MessageLayout, LineBreaksStartLines)
{
    const QFont font = themeFont();
    const QFontMetricsF metrics(font);
    constexpr double kMax = 528;
    const MessageTextPlacement one
        = placeMessageText(QStringLiteral("first line"), font, kMax, 100);
    for (const QString &text :
         { QStringLiteral("first line\nsecond"), QStringLiteral("first line\r\nsecond"),
           QStringLiteral("first line\u2028second") }) {
        SCOPED_TRACE(text.toStdString());
        const MessageTextPlacement two = placeMessageText(text, font, kMax, 100);
        EXPECT_NEAR(two.height - one.height, metrics.height(), 2);
        EXPECT_LT(two.width, kMax);
        EXPECT_TRUE(two.statusInline);
    }
    const MessageTextPlacement three = placeMessageText(QStringLiteral("a\n\nc"), font, kMax, 100);
    EXPECT_NEAR(three.height - one.height, 2 * metrics.height(), 3);
}

} // namespace
} // namespace vx
