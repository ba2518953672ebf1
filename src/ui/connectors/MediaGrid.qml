import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Square thumbnails in three columns, 2 apart: a shimmering box until a thumbnail is cached, a
// video's length (or the play badge) over its tile. A tile reports when it comes into view; a
// tap opens the viewer, except while its message needs its media again. With `fitContent` the
// grid is as high as its tiles and leaves the scrolling to what holds it.
GridView {
    id: view
    required property MediaGridTiles grid
    property bool fitContent: false
    readonly property real tileSize: Math.max(0, Math.floor((width - 4) / 3))

    objectName: "mediaGrid"
    model: grid.tiles
    // Three cells always fit: each tile sits inside its cell where the 2-pixel gaps put it.
    cellWidth: width / 3
    cellHeight: tileSize + 2
    interactive: !fitContent
    height: fitContent ? Math.ceil(count / 3) * cellHeight : implicitHeight
    clip: !fitContent
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        id: cell
        required property int index
        required property string mediaId
        required property string thumbnail
        required property bool video
        required property string duration
        required property bool tappable
        readonly property int column: index % 3

        width: view.cellWidth
        height: view.cellHeight
        Component.onCompleted: view.grid.tileShown(index, 1)

        Item {
            id: tile
            readonly property int index: cell.index
            readonly property string thumbnail: cell.thumbnail
            readonly property bool video: cell.video
            readonly property string duration: cell.duration
            readonly property bool tappable: cell.tappable

            objectName: "mediaTile_" + cell.mediaId
            x: cell.column * (view.tileSize + 2) - cell.column * view.cellWidth
            width: view.tileSize
            height: view.tileSize

            ChamferImage {
                anchors.fill: parent
                radius: 0
                filePath: tile.thumbnail
                placeholder: Component {
                    Rectangle {
                        color: Theme.primaryColor
                        Rectangle {
                            id: shimmer
                            anchors.fill: parent
                            anchors.margins: 10
                            opacity: 0.4
                            color: Theme.icon
                            SequentialAnimation on color {
                                loops: Animation.Infinite
                                ColorAnimation { to: Theme.lightPrimaryColor; duration: 900 }
                                ColorAnimation { to: Theme.icon; duration: 900 }
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "tilePlay"
                anchors.centerIn: parent
                visible: tile.video && tile.duration.length === 0
                width: 36
                height: 36
                radius: 18
                color: Qt.rgba(0, 0, 0, 0.5)
                Icon {
                    anchors.centerIn: parent
                    name: "play_24"
                    color: "white"
                }
            }
            Rectangle {
                objectName: "tileDuration"
                visible: tile.video && tile.duration.length > 0
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                width: durationText.implicitWidth + 10
                height: durationText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.5)
                Text {
                    id: durationText
                    anchors.centerIn: parent
                    text: tile.duration
                    textFormat: Text.PlainText
                    color: "white"
                    font: Theme.textTheme.labelSmall.font
                }
            }
            TapHandler {
                enabled: tile.tappable
                onTapped: view.grid.open(tile.index)
            }
            HoverHandler {
                cursorShape: tile.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }
}
