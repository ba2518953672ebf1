import QtQuick
import Vantrelux.Elements

// A tick box with its label; a click anywhere on it, or Space while it has the focus, flips it.
Item {
    id: box
    property bool checked: false
    property string text
    readonly property real radius: 4
    signal toggled

    width: parent ? parent.width : 200
    height: Math.max(24, label.implicitHeight)
    activeFocusOnTab: visible && enabled
    Keys.onSpacePressed: box.toggled()

    Rectangle {
        id: mark
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: box.radius
        color: box.checked ? Theme.primaryColor : "transparent"
        border.color: Theme.primaryColor
        border.width: 2
        Icon {
            anchors.centerIn: parent
            visible: box.checked
            name: "check_20"
            size: 16
            color: Theme.checkMark
        }
    }
    Text {
        id: label
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: box.text
        wrapMode: Text.Wrap
        color: Theme.textTheme.bodyMedium.color
        font: Theme.textTheme.bodyMedium.font
        textFormat: Text.PlainText
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: box.toggled()
    }
    FocusRing {}
}
