import QtQuick
import Vantrelux.Elements

// A paragraph centred in its column: plain text, wrapped, in one style of the theme's type scale,
// in that style's colour unless the paragraph sets its own.
Text {
    property textStyle style: Theme.primaryTextTheme.bodyLarge

    width: parent ? parent.width : 0
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    color: style.color
    font: style.font
    textFormat: Text.PlainText
}
