import QtQuick
import Vantrelux.Elements

// Shows its content; while `processing` a layer covers it: what lies below blurred (Gaussian,
// sigma 4, edges clamped), tinted with the dark primary colour at 20 %, with a load indicator of
// size 50 in its centre. The layer takes every click. The software renderer has no shaders: there
// the layer is the tint and the indicator, without the blur.
Item {
    id: wrapper
    default property alias content: holder.data
    property bool processing: false
    readonly property bool blurred: blur.item !== null

    objectName: "processingWrapper"
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
    Item {
        objectName: "processingLayer"
        anchors.fill: parent
        visible: wrapper.processing
        Loader {
            id: blur
            anchors.fill: parent
            active: wrapper.processing && wrapper.GraphicsInfo.api !== GraphicsInfo.Software
            source: "BlurLayer.qml"
        }
        Binding {
            when: blur.item !== null
            target: blur.item
            property: "target"
            value: holder
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.withOpacity(Theme.darkPrimaryColor, 0.2)
        }
        AdaptiveLoadIndicator {
            anchors.centerIn: parent
            size: 50
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }
    }
}
