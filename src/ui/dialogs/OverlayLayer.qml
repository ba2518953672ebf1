import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// The layer of `CustomOverlay`: black at 30 % over the window's height and the width left to
// the right panel, the content centred. A click, a drag or a long press anywhere removes it.
Item {
    id: host
    // The right panel's width; the whole window when not given.
    property real availableWidth: parent ? parent.width : 0

    objectName: "overlayLayer"
    anchors.top: parent ? parent.top : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.right: parent ? parent.right : undefined
    width: availableWidth
    visible: CustomOverlay.shown
    z: 900

    Rectangle {
        objectName: "overlayShade"
        anchors.fill: parent
        color: Theme.withOpacity(Theme.darkPrimaryColor, 0.3)
    }
    MouseArea {
        property point start
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => start = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            if (Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) > 8)
                CustomOverlay.hide()
        }
        onClicked: CustomOverlay.hide()
        onPressAndHold: CustomOverlay.hide()
    }
    Loader {
        objectName: "overlayContent"
        anchors.centerIn: parent
        sourceComponent: CustomOverlay.shown ? CustomOverlay.content : null
    }
}
