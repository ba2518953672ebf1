import QtQuick
import Vantrelux.Elements
import Vantrelux.ImageEditor

// The zoom-and-crop view: the image fitted 40 inside the area, mirrored and turned as the edit
// says, with the crop frame laid on it in the image's own pixels. The corners resize the frame
// (in its ratio), a drag inside moves it, the wheel zooms up to 8 times.
Item {
    id: view
    required property ImageEditorState editorState
    readonly property bool loading: picture.status === Image.Loading
    readonly property bool failed: picture.status === Image.Error
    readonly property size source: editorState.imageSize
    readonly property bool quarterTurn: Math.abs(Math.round(editorState.rotation / 90)) % 2 === 1
    readonly property real fit: {
        const w = quarterTurn ? source.height : source.width
        const h = quarterTurn ? source.width : source.height
        if (w <= 0 || h <= 0)
            return 1
        return Math.max(0.01, Math.min((width - 80) / w, (height - 80) / h))
    }
    readonly property real scale: fit * editorState.zoom
    readonly property real handleSide: 30 / scale
    readonly property real handleThickness: 5 / scale

    objectName: "cropView"
    clip: true

    Item {
        id: stage
        objectName: "cropStage"
        width: view.source.width
        height: view.source.height
        x: (view.width - width) / 2
        y: (view.height - height) / 2
        transform: [
            Scale {
                origin.x: stage.width / 2
                origin.y: stage.height / 2
                xScale: (view.editorState.flipY ? -1 : 1) * view.scale
                yScale: (view.editorState.flipX ? -1 : 1) * view.scale
            },
            Rotation {
                origin.x: stage.width / 2
                origin.y: stage.height / 2
                angle: view.editorState.rotation
                Behavior on angle {
                    NumberAnimation { duration: 200 }
                }
            }
        ]

        Image {
            id: picture
            anchors.fill: parent
            source: view.editorState.fileUrl
            asynchronous: true
            autoTransform: false
            smooth: true
            mipmap: true
        }
        // The shade outside the frame.
        Rectangle {
            visible: picture.status === Image.Ready
            anchors.fill: parent
            color: "transparent"
            border.color: Qt.rgba(0, 0, 0, 0.4)
            border.width: 0
        }
        Rectangle {
            id: frame
            objectName: "cropFrame"
            visible: picture.status === Image.Ready
            x: view.editorState.crop.x
            y: view.editorState.crop.y
            width: view.editorState.crop.width
            height: view.editorState.crop.height
            color: "transparent"
            border.color: "white"
            border.width: 0.6 / view.scale

            MouseArea {
                property point last
                anchors.fill: parent
                cursorShape: Qt.SizeAllCursor
                onPressed: mouse => last = mapToItem(stage, mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    const at = mapToItem(stage, mouse.x, mouse.y)
                    view.editorState.moveCrop(Qt.point(at.x - last.x, at.y - last.y))
                    last = at
                }
            }
            Repeater {
                model: 4
                delegate: Rectangle {
                    id: handle
                    required property int index
                    objectName: "cropHandle"
                    width: view.handleSide
                    height: view.handleSide
                    x: (index === 1 || index === 2) ? frame.width - width / 2 : -width / 2
                    y: (index === 2 || index === 3) ? frame.height - height / 2 : -height / 2
                    color: "transparent"
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width
                        height: view.handleThickness
                        color: Theme.primaryColor
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: view.handleThickness
                        height: parent.height
                        color: Theme.primaryColor
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -20 / view.scale
                        cursorShape: Qt.CrossCursor
                        onPositionChanged: mouse => {
                            const at = mapToItem(stage, mouse.x, mouse.y)
                            view.editorState.moveCorner(handle.index, at)
                        }
                    }
                }
            }
        }
    }
    WheelHandler {
        onWheel: event => view.editorState.zoomBy(event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)
    }
    AdaptiveLoadIndicator {
        anchors.centerIn: parent
        size: 50
        visible: view.loading
    }
}
