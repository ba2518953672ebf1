import QtQuick
import Vantrelux.Elements

// The on/off switch. It keeps no state: `toggled(!checked)` asks the owner to change the value.
// Without `enabled` it is drawn at half opacity and ignores clicks.
Item {
    id: control
    property bool checked: false
    signal toggled(bool value)

    width: 45
    height: 24
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: control.checked ? (Theme.gradient ? "transparent" : Theme.switchThumb)
                               : Theme.switchTrack
        clip: true
        Behavior on color { ColorAnimation { duration: 150 } }
        AccentFill {
            anchors.fill: parent
            visible: control.checked && Theme.gradient
        }
    }
    Rectangle {
        objectName: "knob"
        width: 18
        height: 18
        radius: 9
        y: 3
        x: control.checked ? control.width - width - 3 : 3
        color: Theme.lightPrimaryColor
        Behavior on x { NumberAnimation { duration: 200 } }
    }
    MouseArea {
        anchors.fill: parent
        enabled: control.enabled
        onClicked: control.toggled(!control.checked)
    }
}
