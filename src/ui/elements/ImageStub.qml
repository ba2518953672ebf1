import QtQuick
import Vantrelux.Elements

// The stub of a picture that cannot be shown, in a 16:9 box: the broken-picture icon on a surface
// of the theme (dark in a dark theme).
Rectangle {
    objectName: "imageStub"
    implicitWidth: 160
    implicitHeight: width * 9 / 16
    color: Theme.dark ? "#2b2b2b" : "#e6e6e6"
    Icon {
        anchors.centerIn: parent
        name: "image_thumbnail_stub"
        size: Math.min(parent.width, parent.height) / 2
        color: Theme.dark ? "#8a8a8a" : "#9e9e9e"
    }
}
