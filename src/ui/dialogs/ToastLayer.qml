import QtQuick
import Vantrelux.Dialogs

// The window's toasts above every screen: each fades in and out over 300 ms, the newer drawn
// over the older. The box sits centred, with 80 % of the free height above it.
Item {
    id: host
    property var model: Toasts

    objectName: "toastLayer"
    anchors.fill: parent
    z: 1000

    Component.onCompleted: model.attachLayer()
    Component.onDestruction: model.detachLayer()

    Repeater {
        model: host.model
        delegate: VXToast {
            required property string text
            required property bool shown
            property bool appeared: false
            readonly property real freeWidth: host.width - 20

            message: text
            maxTextWidth: freeWidth - 32
            width: implicitWidth
            height: implicitHeight
            x: 10 + (freeWidth - width) / 2
            y: (host.height - height) * 0.8
            opacity: appeared && shown ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.InOutQuad
                }
            }
            Component.onCompleted: appeared = true
        }
    }
}
