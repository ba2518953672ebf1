import QtQuick
import Vantrelux.Elements

// A text with every occurrence of `search` highlighted: white on the accent at 50 %, one weight
// step heavier. The text is escaped; it never becomes markup.
Text {
    id: label
    property string fullText
    property string search

    font: Theme.textTheme.bodyMedium.font
    color: Theme.textTheme.bodyMedium.color
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.RichText
    text: TextHighlighter.html(fullText, search, Theme.lightPrimaryColor,
                               Theme.withOpacity(Theme.primaryColor, 0.5),
                               Math.min(900, font.weight + 100))
}
