import QtQuick
import Vantrelux.Elements

// The first item of an attachment strip: its icon, 28 by 28 and centred, in the floating action
// button's colour.
Rectangle {
    id: button
    property string asset
    signal tapped

    width: 80
    height: 80
    radius: 8
    color: Theme.colorScheme.primaryContainer
    Icon {
        anchors.centerIn: parent
        name: button.asset
        size: 28
        color: Theme.primaryColor
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
}
