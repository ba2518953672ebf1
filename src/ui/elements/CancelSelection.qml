import QtQuick
import Vantrelux.Elements

// The chip with the number of selected items; a click ends the selection.
Item {
    id: chip
    property string text
    signal tapped()

    implicitWidth: Math.max(24, label.implicitWidth + 8) + 20
    implicitHeight: 24

    Rectangle {
        id: body
        x: 10
        width: parent.width - 20
        height: 24
        radius: 12
        clip: true
        color: Theme.gradient ? "transparent" : Theme.primaryColor
        AccentFill {
            anchors.fill: parent
            visible: Theme.gradient
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: chip.text
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            lineHeight: 1.1
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: body
        onClicked: chip.tapped()
    }
}
