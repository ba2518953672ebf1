import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The controls of the running call: add member and screen sharing on the left block, hang up
// (and accept, for an incoming or restored call) in the middle, camera and microphone on the
// right block. What is shown and enabled follows the call state of the last build.
Item {
    id: bar
    required property CallDialogConnector connector
    readonly property var controls: connector.bar

    objectName: "callButtonsBar"
    width: controls.width + 20
    height: 80

    component SmallControl: ToolbarButton {
        required property var control
        property var handler: null
        circle: true
        size: 40
        leftMargin: 0
        rightMargin: 0
        contentInset: 8
        asset: control.icon
        tooltip: control.tooltip
        backgroundColor: control.hasBackground ? Theme.dialogBackground : undefined
        tapHandler: control.enabled ? handler : null
        opacity: control.enabled ? 1 : 0.4
    }
    component Block: Item {
        id: block
        property bool mirrored: false
        readonly property color fill: Theme.colorScheme.surfaceVariant.a > 0 ? Theme.colorScheme.surfaceVariant : Theme.colorScheme.surface
        height: 60
        // The shape is drawn opaque and faded as one, so that its two parts do not add up.
        Item {
            anchors.fill: parent
            opacity: block.fill.a
            layer.enabled: true
            Rectangle {
                anchors.fill: parent
                radius: 30
                color: Qt.rgba(block.fill.r, block.fill.g, block.fill.b, 1)
            }
            // The inner lower corner faces the middle buttons.
            Rectangle {
                width: 30
                height: 30
                anchors.bottom: parent.bottom
                x: block.mirrored ? parent.width - width : 0
                color: Qt.rgba(block.fill.r, block.fill.g, block.fill.b, 1)
                radius: 3.6
            }
        }
    }
    component BigButton: Rectangle {
        id: big
        property string asset
        property var handler: null
        width: 50
        height: 50
        radius: 25
        Icon {
            anchors.centerIn: parent
            name: big.asset
            size: 32
            color: big.handler ? Theme.lightPrimaryColor : Theme.colorScheme.secondary
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (big.handler) big.handler()
        }
    }

    Row {
        id: row
        x: 10
        y: 10
        spacing: 10
        readonly property real blockWidth: (bar.controls.width - 50 - (bar.controls.acceptAvailable ? 60 : 0) - 20) / 2
        Block {
            objectName: "leftBlock"
            mirrored: true
            width: row.blockWidth
            SmallControl {
                objectName: "addMemberButton"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                control: bar.controls.addMember
                handler: () => bar.connector.addMember()
            }
            SmallControl {
                objectName: "screenShareButton"
                x: parent.width - width - 10
                anchors.verticalCenter: parent.verticalCenter
                control: bar.controls.screenSharing
                handler: () => bar.connector.toggleScreenSharing()
            }
        }
        BigButton {
            objectName: "hangupButton"
            anchors.verticalCenter: parent.verticalCenter
            color: "#FFDE3C5A"
            asset: "call_end_32"
            handler: () => bar.connector.hangup()
        }
        BigButton {
            objectName: "acceptButton"
            visible: bar.controls.acceptAvailable
            anchors.verticalCenter: parent.verticalCenter
            color: "#FF21B490"
            asset: "call_32"
            handler: () => bar.connector.acceptCall()
        }
        Block {
            objectName: "rightBlock"
            width: row.blockWidth
            SmallControl {
                objectName: "cameraButton"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                control: bar.controls.camera
                handler: () => bar.connector.toggleCamera()
            }
            SmallControl {
                objectName: "microphoneButton"
                x: parent.width - width - 10
                anchors.verticalCenter: parent.verticalCenter
                control: bar.controls.microphone
                handler: () => bar.connector.toggleMicrophone()
            }
        }
    }
}
