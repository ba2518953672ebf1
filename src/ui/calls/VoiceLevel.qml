import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Six bars in a box of 20 whose heights follow the member's latest voice level (negative: none
// yet), each change animated over 150 ms.
Item {
    id: level
    property real value: -1
    readonly property var heights: CallIndicators.voiceBarHeights(value)

    objectName: "voiceLevel"
    width: 20
    height: 20

    Repeater {
        model: 6
        delegate: Rectangle {
            required property int index
            x: 1.25 + index * 3.5
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (20 - height) / 2
            width: 1.5
            radius: 0.75
            height: level.heights[index]
            color: Theme.icon
            Behavior on height {
                NumberAnimation { duration: 150 }
            }
        }
    }
}
