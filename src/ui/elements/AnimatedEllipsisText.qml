import QtQuick
import Vantrelux.Elements

// A one-line text followed by none to three cycling dots ("typing..."), cut with an ellipsis.
Text {
    id: label
    property string baseText
    property textStyle style: Theme.textTheme.labelSmall

    objectName: "animatedEllipsisText"
    text: ellipsis.shownText
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    font: style.font
    color: style.color

    AnimatedEllipsis {
        id: ellipsis
        text: label.baseText
        running: label.visible
    }
}
