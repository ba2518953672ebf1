import QtQuick
import Vantrelux.Elements

// The shimmering stand-in of a link card while its channel or user loads: a blank avatar and
// two bars, the second half as wide.
Row {
    id: skeleton
    property real barWidth: 160

    objectName: "cardSkeleton"
    spacing: 10
    padding: 5
    SequentialAnimation on opacity {
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 0.45; duration: 700 }
        NumberAnimation { from: 0.45; to: 1; duration: 700 }
    }
    Rectangle {
        width: 40
        height: 40
        radius: 20
        color: Theme.icon
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Rectangle { width: skeleton.barWidth; height: 16; radius: 5; color: Theme.icon }
        Rectangle { width: skeleton.barWidth / 2; height: 16; radius: 5; color: Theme.lightPrimaryColor }
    }
}
