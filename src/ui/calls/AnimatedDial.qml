import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Three dots that swing while a member is called or reconnects, a step every 150 ms.
Item {
    id: dial
    property int step: 0

    objectName: "animatedDial"
    width: 20
    height: 20

    Timer {
        interval: 150
        repeat: true
        running: dial.visible
        onTriggered: dial.step = (dial.step + 1) % 9
    }
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            x: 2.75 + index * (20 - 2 * 2.75 - 3) / 2
            y: 20 - 3 - CallIndicators.dialDotOffset(dial.step, index)
            width: 3
            height: 3
            radius: 1.5
            color: Theme.icon
            Behavior on y {
                NumberAnimation { duration: 150 }
            }
        }
    }
}
