import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The slider of a SLIDE item: from its first to its last stop, the handle at the dragged value
// (the stored one before any drag), and beside it the snapped value as a whole number. A
// release stores the snapped value. With the keyboard focus, Left and Right (Down and Up) store
// the stop before or after.
Item {
    id: slider
    required property SettingsListConnector list
    required property string key
    required property var value
    required property real from
    required property real to
    property var dragged: undefined
    readonly property real shown: dragged !== undefined ? dragged
                                                        : (typeof value === "number" ? value : from)
    readonly property real fraction: to > from ? Math.max(0, Math.min(1, (shown - from) / (to - from)))
                                               : 0

    function step(direction) {
        const next = slider.list.stepSlider(slider.key, slider.shown, direction)
        slider.dragged = next
        slider.list.releaseSlider(slider.key, next)
    }

    objectName: "sliderItem"
    implicitHeight: 32
    implicitWidth: 200
    activeFocusOnTab: true
    Keys.onLeftPressed: step(-1)
    Keys.onDownPressed: step(-1)
    Keys.onRightPressed: step(1)
    Keys.onUpPressed: step(1)

    FocusRing {
        target: slider
    }

    Item {
        id: track
        anchors.left: parent.left
        anchors.right: label.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 20
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Theme.switchTrack
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * slider.fraction
            height: 4
            radius: 2
            color: Theme.sliderActive
        }
        Rectangle {
            objectName: "sliderHandle"
            width: 20
            height: 20
            radius: 10
            x: (parent.width - width) * slider.fraction
            color: Theme.gradient ? "transparent" : Theme.sliderActive
            clip: true
            AccentFill {
                anchors.fill: parent
                visible: Theme.gradient
            }
        }
        MouseArea {
            objectName: "sliderArea"
            anchors.fill: parent
            function valueAt(x) {
                const f = Math.max(0, Math.min(1, x / Math.max(1, width)))
                return slider.from + f * (slider.to - slider.from)
            }
            onPressed: mouse => slider.dragged = valueAt(mouse.x)
            onPositionChanged: mouse => slider.dragged = valueAt(mouse.x)
            onReleased: mouse => {
                const snapped = slider.list.snap(slider.key, valueAt(mouse.x))
                slider.dragged = snapped
                slider.list.releaseSlider(slider.key, snapped)
            }
        }
    }
    Text {
        id: label
        objectName: "sliderLabel"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: Theme.textTheme.bodyMedium.font
        color: Theme.primaryColor
        text: slider.list.snapLabel(slider.key, slider.shown)
    }
}
