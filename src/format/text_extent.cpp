/*
 * Measures text by laying it out line by line with QTextLayout and keeping the farthest right end
 * that a line reaches.
 */
#include "format/text_extent.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace vx {

double calcLongestLineEnd(const QFont &font, std::optional<double> fontSize, const QString &text)
{
    if (text.isEmpty())
        return 0.0;
    QFont laidOut = font;
    if (fontSize && *fontSize > 0)
        laidOut.setPixelSize(std::max(1, int(std::lround(*fontSize))));
    // QTextLayout breaks lines only at the Unicode line separator.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    QTextLayout layout(lines, laidOut);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    double longest = 0.0;
    layout.beginLayout();
    // Each line needs its width before the next one is created, because the width decides where
    // the next line starts. An invalid line marks the end of the text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kLongestLineLayoutWidth);
        longest = std::max(longest, line.x() + line.naturalTextWidth());
    }
    layout.endLayout();
    return longest;
}

} // namespace vx
