/*
 * Works out the size of a message bubble and where its status line goes. layOut() breaks the text
 * into lines and measures them, placeMessageText() decides from the last line whether the status
 * fits beside it, and MessageLayout offers this to QML with the width rules of the bubble's shape.
 */
#include "ui/chat/message_layout.h"

#include "ui/connectors/message_entries.h"

#include <QTextLayout>

#include <algorithm>

namespace vx {

namespace {

constexpr double kSidePadding = 10;
constexpr double kTopPadding = 5;
constexpr double kStatusLineHeight = 20;

// Measures of the last line, with the widest line and the total height. The defaults are those of
// an empty text: its bottom of 5 is taken off again for the status line, which then starts at 0.
struct LastLine
{
    double right = 0;
    double top = 0;
    double bottom = 5;
    double widest = 0;
    double height = 0;
};

LastLine layOut(const QString &text, const QFont &font, double width)
{
    LastLine last;
    if (text.isEmpty())
        return last;
    // QTextLayout lays out one paragraph and draws a newline as a space; the scene graph's text
    // breaks there, so the line breaks become line separators.
    QString lines = text;
    // The pair has to go first, or "\r\n" would become two separators and show an empty line.
    lines.replace(QStringLiteral("\r\n"), QChar(QChar::LineSeparator));
    lines.replace(QChar(u'\n'), QChar(QChar::LineSeparator));
    lines.replace(QChar(u'\r'), QChar(QChar::LineSeparator));
    QTextLayout layout(lines, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As the scene graph's text draws it.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        last.widest = std::max(last.widest, line.naturalTextWidth());
        // Overwritten by each line, so after the loop these three describe the last one.
        last.right = line.naturalTextWidth();
        last.top = line.y();
        last.bottom = line.y() + line.height();
    }
    layout.endLayout();
    last.height = y;
    return last;
}

} // namespace

MessageTextPlacement placeMessageText(const QString &text, const QFont &font, double maxWidth,
                                      double statusWidth, bool expanded)
{
    const double textWidth = std::max(0.0, maxWidth - 2 * kSidePadding);
    const LastLine last = layOut(text, font, textWidth);
    // Exactly enough room is not enough. With a maximum of 300 and a status of 100 the text wraps
    // at 280: a last line of 150 leaves 130 and fits, one of 180 leaves 100 and doesn't.
    const bool fits = textWidth - last.right > statusWidth;
    MessageTextPlacement placement;
    placement.textWidth = textWidth;
    placement.statusInline = fits && !expanded;
    // In that example the fitting line needs 250 and the other takes the full 300. A longer line
    // further up can still widen the bubble below.
    const double spacerWidth = expanded || !fits ? maxWidth : last.right + statusWidth;
    const double spacerHeight = (fits ? last.top : last.bottom) + kStatusLineHeight;
    const double textBoxWidth = text.isEmpty() ? 0 : last.widest + 2 * kSidePadding;
    placement.width = std::min(maxWidth, std::max(spacerWidth, textBoxWidth));
    const double textBoxHeight = text.isEmpty() ? 0 : last.height + 2 * kTopPadding;
    placement.height = std::max(spacerHeight, textBoxHeight);
    // For the same line the status starts at 8 when it fits, ending level with the bubble at 28,
    // and at 18 when it stands under the text.
    if (text.isEmpty())
        placement.statusTop = last.bottom - 5;
    else
        placement.statusTop = fits ? last.bottom - 10 : last.bottom;
    return placement;
}

MessageLayout::MessageLayout(QObject *parent)
    : QObject(parent)
{
}

double MessageLayout::maxWidth(int shape, double availableWidth) const
{
    return bubbleMaxWidth(RenderShape(shape), availableWidth);
}

double MessageLayout::leftMargin(int shape, double availableWidth) const
{
    return bubbleLeftMargin(RenderShape(shape), availableWidth);
}

bool MessageLayout::wide(double availableWidth) const
{
    return isWideLayout(availableWidth);
}

QVariantMap MessageLayout::place(const QString &text, const QFont &font, int shape,
                                 double availableWidth) const
{
    // QML passes the shape as a number. It sets both the widest bubble and the room kept for the
    // status.
    const RenderShape s = RenderShape(shape);
    const MessageTextPlacement p = placeMessageText(text, font, bubbleMaxWidth(s, availableWidth),
                                                    isMineShape(s) ? 100 : 80);
    return { { QStringLiteral("width"), p.width },
             { QStringLiteral("height"), p.height },
             { QStringLiteral("textWidth"), p.textWidth },
             { QStringLiteral("statusInline"), p.statusInline },
             { QStringLiteral("statusTop"), p.statusTop } };
}

} // namespace vx
