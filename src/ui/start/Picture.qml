import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// A page picture (an icon of the table) centred below `topSpace`.
Item {
    property alias name: icon.name
    property real topSpace: StartFrame.pictureTop(Window.height)

    width: parent ? parent.width : 0
    height: topSpace + icon.height
    Icon {
        id: icon
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.topSpace
        size: 96
        color: Theme.primaryColor
    }
}
