import QtQuick
import Vantrelux.Elements

// The media viewer's image: pinch and wheel zoom between 1 and 3, a double tap toggles 1 and 3,
// a drag pans within the part that overflows the view. Bytes are drawn contained in the view; a
// file contained at the window's height. Neither: a spinner a tenth of the width across.
Item {
    id: view
    property var imageData: undefined
    property url imageFile
    property int quarterTurns: 0
    readonly property alias gestureState: gestures
    readonly property bool hasBytes: imageData !== undefined && imageData !== null
                                     && imageData.byteLength > 0
    signal scaleChangedBy(real scale)

    objectName: "customScalableImage"
    clip: true

    ScalableImageState {
        id: gestures
        quarterTurns: view.quarterTurns
        windowSize: Qt.size(view.Window.width, view.Window.height)
        viewSize: Qt.size(view.width, view.height)
        imageSize: picture.status === ClippedImage.Ready ? picture.pictureSize : Qt.size(0, 0)
        onScaleChangedBy: scale => view.scaleChangedBy(scale)
    }
    AdaptiveLoadIndicator {
        anchors.centerIn: parent
        visible: !view.hasBytes && String(view.imageFile).length === 0
        size: view.width / 10
    }
    ClippedImage {
        id: picture
        objectName: "scalablePicture"
        anchors.centerIn: parent
        width: view.width
        height: view.hasBytes ? view.height : Math.min(view.height, view.Window.height)
        fillMode: ClippedImage.Contain
        bytes: view.hasBytes ? view.imageData : ""
        source: view.hasBytes ? "" : view.imageFile
        transform: [
            Scale {
                origin.x: picture.width / 2
                origin.y: picture.height / 2
                xScale: gestures.scale
                yScale: gestures.scale
            },
            Translate {
                x: gestures.offset.x
                y: gestures.offset.y
            }
        ]
    }
    PinchHandler {
        target: null
        onActiveChanged: {
            gestures.viewOrigin = view.mapToItem(null, 0, 0)
            if (active)
                gestures.scaleStart(centroid.scenePosition)
            else
                gestures.scaleEnd()
        }
        onActiveScaleChanged: gestures.scaleUpdate(centroid.scenePosition, activeScale)
    }
    DragHandler {
        target: null
        onActiveChanged: {
            gestures.viewOrigin = view.mapToItem(null, 0, 0)
            if (active)
                gestures.scaleStart(centroid.scenePosition)
            else
                gestures.scaleEnd()
        }
        onCentroidChanged: if (active) gestures.scaleUpdate(centroid.scenePosition, 1)
    }
    TapHandler {
        onDoubleTapped: gestures.doubleTap()
    }
    WheelHandler {
        onWheel: event => gestures.wheelAngle(event.angleDelta.y)
    }
}
