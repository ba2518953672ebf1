import QtQuick
import Vantrelux.Elements

// An animated picture that plays only while the window is in use: with `autoplay` from the start
// and whenever the window gains the focus or is restored; a pointer that enters or hovers starts
// it; the window losing the focus or being minimised stops it. With `label` a "GIF" badge sits in
// its top-left corner.
Item {
    id: gif
    property url source
    property bool autoplay: false
    property bool label: false
    property Component placeholder: null
    // Blended over the picture in `blendMode` when not transparent.
    property color color: "transparent"
    property int blendMode: ClippedImage.SourceIn
    property color overlayColor: "transparent"
    property real radius: 0
    readonly property bool playing: gifState.playing
    readonly property alias picture: picture

    objectName: "controlledGif"

    ControlledGifState {
        id: gifState
        autoplay: gif.autoplay
        window: gif.Window.window
    }
    Loader {
        anchors.fill: parent
        active: picture.status !== ClippedImage.Ready
        sourceComponent: gif.placeholder
    }
    ClippedImage {
        id: picture
        anchors.fill: parent
        source: gif.source
        playing: gifState.playing
        radius: gif.radius
        tint: gif.color
        blendMode: gif.blendMode
        overlayColor: gif.overlayColor
    }
    RoundedBox {
        objectName: "gifBadge"
        visible: gif.label
        width: badge.implicitWidth + 12
        height: badge.implicitHeight + 4
        radius: 10
        color: Theme.primaryColor
        Text {
            id: badge
            anchors.centerIn: parent
            text: "GIF"
            font: Theme.textTheme.bodySmall.font
            color: Theme.lightPrimaryColor
            textFormat: Text.PlainText
        }
    }
    HoverHandler {
        onHoveredChanged: if (hovered) gifState.pointerEntered()
        onPointChanged: if (hovered) gifState.pointerEntered()
    }
}
