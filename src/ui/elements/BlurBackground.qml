import QtQuick
import Vantrelux.Elements

// A blurred, tinted backdrop over `backdrop` (the page below; Gaussian, sigma 4, edges clamped)
// in the primary colour at `tintOpacity`, with its content above. A tap beside the content asks
// to close the route (`closeRequested`). Without shaders (the software renderer) or without a
// backdrop it is the tint alone.
Item {
    id: background
    default property alias content: holder.data
    property real tintOpacity: 0.5
    property Item backdrop: null
    readonly property bool blurred: blur.item !== null
    signal closeRequested

    objectName: "blurBackground"

    MouseArea {
        objectName: "blurTapArea"
        anchors.fill: parent
        onClicked: background.closeRequested()
    }
    Loader {
        id: blur
        anchors.fill: parent
        active: background.backdrop !== null
                && background.GraphicsInfo.api !== GraphicsInfo.Software
        source: "BlurLayer.qml"
    }
    Binding {
        when: blur.item !== null
        target: blur.item
        property: "target"
        value: background.backdrop
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.withOpacity(Theme.colorScheme.primary, background.tintOpacity)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
