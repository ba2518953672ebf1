import QtQuick
import Vantrelux.Elements

// A round button of the call views: an icon on a fill, with an optional ring.
Rectangle {
    id: button
    property string icon
    property color iconColor: Theme.icon
    property color fill: "transparent"
    property real borderWidth: 0
    property real inset: 5.5
    signal clicked()

    width: 35
    height: 35
    radius: width / 2
    color: fill
    border.width: borderWidth
    border.color: Theme.icon

    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.width - 2 * button.inset
        color: button.iconColor
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
