import QtQuick
import Vantrelux.Elements

// A single emoji drawn large without a bubble, with a small badge of the delivery mark (own
// messages) and the time at its bottom right.
Item {
    id: content
    property string text
    property bool mine: false
    property string time
    property int status: 0

    objectName: "emojiContent"
    implicitWidth: Math.max(emoji.implicitWidth, badge.width)
    implicitHeight: emoji.implicitHeight + (badge.visible ? badge.height / 2 : 0)
    width: implicitWidth
    height: implicitHeight

    Text {
        id: emoji
        objectName: "largeEmoji"
        text: content.text
        textFormat: Text.PlainText
        font.family: Theme.textTheme.bodyLarge.font.family
        font.pixelSize: Theme.textTheme.bodyLarge.font.pixelSize * 4
        color: Theme.textTheme.bodyLarge.color
    }
    Rectangle {
        id: badge
        visible: content.time.length > 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: line.implicitWidth + 13
        height: line.implicitHeight + 7
        radius: 10
        color: Theme.colorScheme.onPrimary
        Row {
            id: line
            anchors.centerIn: parent
            spacing: 3
            Icon {
                visible: content.mine && content.status >= 1
                name: content.status === 1 ? "clock_12"
                    : (content.status === 2 ? "check_12" : "check_double_12")
                color: Theme.lightPrimaryColor
            }
            Text {
                text: content.time
                textFormat: Text.PlainText
                font: Theme.textTheme.labelSmall.font
                color: Theme.lightPrimaryColor
            }
        }
    }
}
