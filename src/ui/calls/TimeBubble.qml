import QtQuick
import Vantrelux.Elements

// A small bubble over media: its items (a duration, icons) followed by a time text, on the
// scheme's primary colour with rounded corners. Nothing in it: an empty box.
Rectangle {
    id: bubble
    property string text
    // Items shown before the text, in order.
    default property alias items: itemsRow.data
    readonly property bool empty: itemsRow.children.length === 0 && text === ""

    objectName: "timeBubble"
    width: empty ? 0 : content.width + 2 * 20 / 3
    height: empty ? 0 : content.height + 2 * 10 / 3
    radius: 10
    clip: true
    color: Qt.rgba(Theme.colorScheme.primary.r, Theme.colorScheme.primary.g,
                   Theme.colorScheme.primary.b, 0.8)
    visible: !empty

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Row {
            id: itemsRow
            spacing: 4
        }
        Text {
            objectName: "timeBubbleText"
            visible: bubble.text !== ""
            text: bubble.text
            font: Theme.textTheme.labelSmall.font
            color: Theme.lightPrimaryColor
            textFormat: Text.PlainText
        }
    }
}
