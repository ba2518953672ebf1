import QtQuick
import Vantrelux.Elements

// The stub of a picture that cannot be shown: the broken-picture icon on a plain surface of the
// theme (dark in a dark theme), 16:9 unless its box says otherwise, with the corners it is given.
RoundedBox {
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
