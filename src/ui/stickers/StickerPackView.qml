import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// One sticker pack: its id and sticker count, its stickers (a load indicator while the pack is
// fetched, "No results" when it could not be), and Add or Remove, which closes the dialog. Opened
// from a chat's sticker, a tap on a sticker sends it.
Rectangle {
    id: screen
    required property StickerPackViewConnector connector
    signal done(var result)

    readonly property real stickerSize: 230 / 3
    readonly property real contentWidth: 4 * stickerSize

    objectName: "stickerPackView"
    color: Theme.dialogBackground
    radius: Theme.dialogRadius
    implicitWidth: contentWidth + 40
    implicitHeight: column.implicitHeight + 40

    Component.onCompleted: connector.start()

    Column {
        id: column
        x: 20
        y: 20
        width: screen.contentWidth
        spacing: 6
        Text {
            objectName: "packViewTitle"
            width: parent.width
            text: screen.connector.packId
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.textTheme.titleLarge.font
            color: Theme.textTheme.titleLarge.color
            textFormat: Text.PlainText
        }
        Text {
            objectName: "packViewCount"
            width: parent.width
            // An empty line keeps its place.
            text: screen.connector.count !== "" ? screen.connector.count : " "
            font: Theme.textTheme.bodyMedium.font
            color: Theme.hintText
            textFormat: Text.PlainText
        }
        Item {
            width: parent.width
            height: 120
            visible: screen.connector.loading || screen.connector.empty
            AdaptiveLoadIndicator {
                objectName: "packViewLoading"
                anchors.centerIn: parent
                visible: screen.connector.loading
                size: 40
            }
            Text {
                objectName: "packViewNoResults"
                anchors.centerIn: parent
                visible: !screen.connector.loading && screen.connector.empty
                text: Texts.noResults
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
        }
        Flickable {
            id: area
            objectName: "packViewStickers"
            visible: !screen.connector.loading && !screen.connector.empty
            width: parent.width
            height: Math.min(grid.implicitHeight, 4 * screen.stickerSize)
            contentHeight: grid.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Flow {
                id: grid
                width: area.width
                Repeater {
                    model: screen.connector.stickers
                    delegate: Sticker {
                        id: cell
                        required property string stickerId
                        required property string url
                        required present
                        required valid
                        objectName: "packViewSticker"
                        size: screen.stickerSize
                        hasPreview: true
                        source: cell.url
                        tapHandler: () => screen.connector.tapSticker(cell.stickerId)
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: 10
            visible: area.visible
        }
        ColoredNonAccentButton {
            objectName: "packViewButton"
            visible: area.visible
            width: parent.width
            text: screen.connector.canAdd ? Texts.addButton : Texts.removeButton
            pressHandler: () => {
                if (screen.connector.canAdd)
                    screen.connector.add()
                else
                    screen.connector.remove()
                screen.done(null)
            }
        }
    }
}
