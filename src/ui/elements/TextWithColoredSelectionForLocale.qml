import QtQuick
import Vantrelux.Elements

// A localised sentence with a name highlighted wherever the language puts it: `message` builds
// the sentence from one text (the alias's placeholder), the alias then stands in its place in
// `highlightColor`, one weight step heavier unless `highlightWeight` says otherwise.
Text {
    id: label
    property var message: text => text
    property string alias
    property color highlightColor: Theme.primaryColor
    property int highlightWeight: Math.min(900, font.weight + 100)

    font: Theme.textTheme.bodyMedium.font
    color: Theme.textTheme.bodyMedium.color
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    text: TextHighlighter.aliasHtml(message(TextHighlighter.placeholder(alias)), alias,
                                    highlightColor, highlightWeight)
}
