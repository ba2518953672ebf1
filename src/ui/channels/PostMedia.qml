import QtQuick
import Vantrelux.Elements

// The pictures of a post: one at the card's width, more in rows of two; a file not yet in the
// cache shows a placeholder until it arrives. A tap on one tells its media id.
Flow {
    id: grid
    property var files: []
    property var ids: []
    signal tapped(string mediaId)
    readonly property real tile: files.length === 1 ? width : (width - spacing) / 2

    spacing: 4
    Repeater {
        model: grid.files
        delegate: Rectangle {
            id: tile
            required property string modelData
            required property int index
            objectName: "postPicture"
            width: grid.tile
            height: grid.files.length === 1 ? Math.min(grid.width * 0.75, 360) : grid.tile * 0.75
            radius: 8
            color: Theme.withOpacity(Theme.colorScheme.onSurface, 0.08)
            clip: true
            Image {
                objectName: "postPictureFile"
                anchors.fill: parent
                visible: parent.modelData.length > 0
                source: parent.modelData.length > 0 ? "file://" + parent.modelData : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: 400
            }
            TapHandler {
                enabled: tile.index < grid.ids.length
                onTapped: grid.tapped(grid.ids[tile.index])
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
