import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// The four-digit pad over its model: the prompt, the rows of drops and the keys. Digits come
// from the keyboard only (main keys or the keypad), and only while the pad is shown.
Frame {
    id: frame
    property alias pad: pad
    property bool allowBiometrics: false
    readonly property color element: Theme.colorScheme.secondaryContainer
    // The drops' animation, 0 to 1 over 600 ms while a full entry is checked.
    property real progress: 0

    objectName: "accessCode"
    scrolling: false

    AccessCodePad {
        id: pad
    }
    NumberAnimation {
        target: frame
        property: "progress"
        from: 0
        to: 1
        duration: 600
        running: pad.processing
        onStopped: if (!pad.processing) frame.progress = 0
    }
    Connections {
        target: pad
        function onChanged() {
            if (!pad.processing)
                frame.progress = 0
        }
    }
    // Takes the keys while the pad is shown.
    Item {
        id: keys
        objectName: "padKeys"
        width: 1
        height: 1
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onPressed: (event) => { event.accepted = pad.pressKey(event.key) }
    }
    Item {
        width: parent.width
        height: Math.max(0, (frame.height - 320) / 2 - 40)
    }
    BodyText {
        objectName: "prompt"
        style: Theme.textTheme.bodyMedium
        text: pad.prompt
        color: Qt.rgba(frame.element.r, frame.element.g, frame.element.b, 0.7)
        bottomPadding: 20
    }
    Dots {
        objectName: "firstDots"
        model: pad
        progress: frame.progress
        tint: frame.element
        visible: pad.secondAttempt
        filled: 4
        offset: 0
        bottomPadding: 20
    }
    Dots {
        objectName: "dots"
        model: pad
        progress: frame.progress
        tint: frame.element
        filled: pad.length
        offset: pad.secondAttempt ? 4 : 0
    }
    // The fingerprint is offered on other systems only: the empty box keeps its place.
    Item {
        width: parent.width
        height: 48 + 16
    }
    Item {
        width: parent.width
        height: 80
    }

    component Dots: Item {
        id: dots
        // The pad's model and the element colour: an inline component sees no outer ids.
        property var model
        property color tint
        property int filled: 0
        property int offset: 0
        property real bottomPadding: 0
        property real progress: 0
        width: parent ? parent.width : 0
        height: visible ? 35 + bottomPadding : 0
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: 4
                delegate: Item {
                    id: slot
                    required property int index
                    readonly property bool full: index < dots.filled
                    readonly property real size: dots.model.dropSize(
                        full, dots.model.processing, dots.model.success, dots.progress)
                    objectName: "slot" + index
                    width: 55
                    height: 35
                    Rectangle {
                        anchors.centerIn: parent
                        width: slot.size
                        height: slot.size
                        radius: slot.size / 2
                        color: dots.tint
                        // The drop's two overlapping pieces are flattened first, then faded
                        // once: faded apart, their overlap would show darker.
                        opacity: 0.5
                        layer.enabled: slot.full
                        layer.smooth: true
                        // A drop: its one square corner points where the digit turned it.
                        // A right entry turns its drops upright in the first half of the animation.
                        rotation: slot.full
                                  ? (dots.model.angles[slot.index + dots.offset] || 0) * 180 / Math.PI
                                    * (dots.model.success ? 1 - Math.min(2 * dots.progress, 1) : 1)
                                  : 0
                        Behavior on width { NumberAnimation { duration: 150 } }
                        Behavior on height { NumberAnimation { duration: 150 } }
                        Rectangle {
                            visible: slot.full
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            width: parent.width / 2
                            height: parent.height / 2
                            color: parent.color
                        }
                    }
                }
            }
        }
    }
}
