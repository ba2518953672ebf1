import QtQuick
import Vantrelux.Elements

// A thumbnail with rounded corners (10 on each by default) from a file or bytes, covering its
// box: the placeholder while there is no usable source, the placeholder or else the stub for a
// file that cannot be shown, a still animated picture (played when the pointer enters) for GIF
// and WebP, and with `withOverlay` black at 80 % over the picture.
Item {
    id: chamfer
    property string filePath
    property var bytes: undefined
    // The picture's width and height; an empty size: the item's own.
    property size imageSize: Qt.size(0, 0)
    property real radius: 10
    property real topLeftRadius: -1
    property real topRightRadius: -1
    property real bottomRightRadius: -1
    property real bottomLeftRadius: -1
    property Component placeholder: null
    property bool withOverlay: false
    readonly property int kind: sourceInfo.kind
    readonly property color overlay: withOverlay ? Qt.rgba(0, 0, 0, 0.8) : "transparent"

    objectName: "chamferImage"
    implicitWidth: imageSize.width
    implicitHeight: imageSize.height

    ChamferImageSource {
        id: sourceInfo
        filePath: chamfer.filePath
        bytes: chamfer.bytes !== undefined && chamfer.bytes !== null ? chamfer.bytes : ""
    }
    // The caller's placeholder keeps its own corners: it is cut only to the box.
    Loader {
        anchors.fill: parent
        clip: true
        active: sourceInfo.kind === ChamferImageSource.None
                || (sourceInfo.kind === ChamferImageSource.Unsupported && chamfer.placeholder)
        sourceComponent: chamfer.placeholder
    }
    Loader {
        anchors.fill: parent
        active: sourceInfo.kind === ChamferImageSource.Unsupported && !chamfer.placeholder
        sourceComponent: ImageStub {
            radius: chamfer.radius
            topLeftRadius: chamfer.topLeftRadius
            topRightRadius: chamfer.topRightRadius
            bottomRightRadius: chamfer.bottomRightRadius
            bottomLeftRadius: chamfer.bottomLeftRadius
        }
    }
    ClippedImage {
        objectName: "chamferPicture"
        anchors.fill: parent
        visible: sourceInfo.kind === ChamferImageSource.Bytes || sourceInfo.kind === ChamferImageSource.File
        radius: chamfer.radius
        topLeftRadius: chamfer.topLeftRadius
        topRightRadius: chamfer.topRightRadius
        bottomRightRadius: chamfer.bottomRightRadius
        bottomLeftRadius: chamfer.bottomLeftRadius
        bytes: sourceInfo.kind === ChamferImageSource.Bytes ? sourceInfo.bytes : ""
        source: sourceInfo.kind === ChamferImageSource.File ? sourceInfo.fileUrl : ""
        overlayColor: chamfer.overlay
    }
    Loader {
        anchors.fill: parent
        active: sourceInfo.kind === ChamferImageSource.Animated
        sourceComponent: ControlledGif {
            objectName: "chamferGif"
            source: sourceInfo.fileUrl
            autoplay: false
            label: true
            placeholder: chamfer.placeholder
            overlayColor: chamfer.overlay
            radius: chamfer.radius
        }
    }
}
