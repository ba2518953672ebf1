import QtQuick
import Vantrelux.Elements

// The quoted message of a reply: a bar in the subtext colour, the author and one line of the
// quoted text. A tap goes to the quoted message.
Item {
    id: frame
    property string author
    property string text
    property bool mine: false
    property real maxWidth: 300
    signal tapped()
    readonly property color subtext: mine ? Theme.colorScheme.secondary : Theme.icon

    objectName: "replyFrame"
    implicitWidth: Math.min(maxWidth, Math.max(authorLine.implicitWidth, quoted.implicitWidth) + 10)
    implicitHeight: authorLine.implicitHeight + quoted.implicitHeight
    width: implicitWidth

    Rectangle {
        width: 2
        height: parent.implicitHeight
        color: frame.subtext
    }
    Column {
        x: 10
        width: frame.width - 10
        Text {
            id: authorLine
            objectName: "replyAuthor"
            width: parent.width
            text: frame.author
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.textTheme.titleSmall.font
            color: frame.subtext
        }
        Text {
            id: quoted
            objectName: "replyText"
            width: parent.width
            text: frame.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: Theme.textTheme.bodyMedium.font
            color: frame.mine ? "white" : Theme.textTheme.bodyLarge.color
        }
    }
    TapHandler { onTapped: frame.tapped() }
}
