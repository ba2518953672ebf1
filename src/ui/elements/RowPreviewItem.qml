import QtQuick
import Vantrelux.Elements

// A chosen item in a horizontal row: its preview in a box of 50 by 50 and, at the top right, a
// round remove button whose whole circle reacts.
Item {
    id: item
    property Component preview: null
    signal removed

    objectName: "rowPreviewItem"
    implicitWidth: 60
    implicitHeight: 60

    Loader {
        x: 5
        y: 5
        width: 50
        height: 50
        sourceComponent: item.preview
    }
    Rectangle {
        objectName: "removeButton"
        x: item.width - 5 - width / 2 - 5
        y: 0
        width: 20
        height: 20
        radius: 10
        color: Theme.icon
        Icon {
            anchors.centerIn: parent
            name: "cross_16"
            color: Theme.lightPrimaryColor
        }
        TapHandler {
            onTapped: item.removed()
        }
    }
}
