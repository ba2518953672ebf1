import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The ringing handset of the member who placed the call: it shakes for 14 steps of 150 ms and
// rests for 7.
Item {
    id: calling
    property int step: 0

    objectName: "animatedCalling"
    width: 20
    height: 20

    Timer {
        interval: 150
        repeat: true
        running: calling.visible
        onTriggered: calling.step = (calling.step + 1) % 21
    }
    Icon {
        anchors.centerIn: parent
        name: "call_20"
        rotation: CallIndicators.callingAngle(calling.step)
        Behavior on rotation {
            NumberAnimation { duration: 150 }
        }
    }
}
