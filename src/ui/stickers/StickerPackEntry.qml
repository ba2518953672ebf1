import QtQuick
import Vantrelux.Elements

// One pack of the sticker manager: its id and sticker count with the pack button on the right
// (a load indicator while the pack is being added or removed, "+" to add it, the bin to remove
// it on a long press), over its first stickers spread evenly; a tap on them opens the pack.
Item {
    id: entry
    required property string packId
    required property string count
    required property var stickers
    required property string button
    signal addPressed()
    signal removeHeld()
    signal removeTapped()
    signal opened()

    readonly property real stickerSize: 230 / 3

    objectName: "stickerPackEntry"
    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 10
        y: 10
        width: entry.width - 20
        spacing: 6
        Item {
            width: parent.width
            height: Math.max(titles.implicitHeight, 32)
            Column {
                id: titles
                anchors.left: parent.left
                anchors.right: action.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "packTitle"
                    width: parent.width
                    text: entry.packId
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.textTheme.titleMedium.font
                    color: Theme.textTheme.titleMedium.color
                    textFormat: Text.PlainText
                }
                Text {
                    width: parent.width
                    text: entry.count
                    font: Theme.textTheme.bodySmall.font
                    color: Theme.hintText
                    textFormat: Text.PlainText
                }
            }
            Item {
                id: action
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                AdaptiveLoadIndicator {
                    objectName: "packBusy"
                    anchors.centerIn: parent
                    visible: entry.button === "busy"
                    size: 20
                }
                ToolbarButton {
                    objectName: "addPackButton"
                    anchors.centerIn: parent
                    visible: entry.button === "add"
                    asset: "plus_20"
                    circle: true
                    size: 32
                    leftMargin: 0
                    rightMargin: 0
                    contentInset: 6
                    tapHandler: () => entry.addPressed()
                }
                ToolbarButton {
                    objectName: "removePackButton"
                    anchors.centerIn: parent
                    visible: entry.button === "remove"
                    asset: "trash_20"
                    circle: true
                    size: 32
                    leftMargin: 0
                    rightMargin: 0
                    contentInset: 6
                    tapHandler: () => entry.removeTapped()
                    longTapHandler: () => entry.removeHeld()
                }
            }
        }
        Item {
            id: previews
            objectName: "packPreviews"
            width: parent.width
            height: entry.stickerSize
            Repeater {
                model: entry.stickers
                delegate: Sticker {
                    id: cell
                    required property var modelData
                    required property int index
                    objectName: "managerSticker"
                    // Evenly spread over the row, five to a row.
                    x: (previews.width - 5 * entry.stickerSize) / 4 * index + entry.stickerSize * index
                    size: entry.stickerSize
                    hasPreview: true
                    source: cell.modelData.url
                    present: cell.modelData.present
                    valid: cell.modelData.valid
                }
            }
            TapHandler {
                onTapped: entry.opened()
                onLongPressed: {}
            }
        }
    }
}
