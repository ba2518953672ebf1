import QtQuick
import Vantrelux.Elements

// The mark of one option of a RADIO item: outlined with a dot in the primary colour when it is
// the stored option (then it takes no tap), else an outline in the icon colour.
Item {
    id: mark
    property bool checked: false
    signal chosen

    objectName: "radioMark"
    width: 24
    height: 24

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1.5
        border.color: mark.checked ? Theme.primaryColor : Theme.icon
        Rectangle {
            anchors.centerIn: parent
            visible: mark.checked
            width: 12
            height: 12
            radius: 6
            color: Theme.primaryColor
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !mark.checked
        cursorShape: Qt.PointingHandCursor
        onClicked: mark.chosen()
    }
}
