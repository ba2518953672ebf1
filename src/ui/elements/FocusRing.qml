import QtQuick
import Vantrelux.Elements

// The ring around an item while it has the keyboard focus: put it inside the item.
Rectangle {
    property Item target: parent
    property real gap: 3

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -gap
    visible: target !== null && target.activeFocus
    // The target's own radius where it has one.
    radius: (target && target.radius !== undefined ? target.radius : 10) + gap // qmllint disable type
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    z: 100
}
