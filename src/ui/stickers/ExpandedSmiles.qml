import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The smileys bar's GIF and sticker pages opened large: a sheet of nearly the window's height
// over a transparent shade, with their two tab heads, the GIF search with its search row or the
// sticker panel below. Escape or a press beside it closes it, as does a sent sticker or a picked
// GIF.
Popup {
    id: sheet
    required property SmilesBarConnector connector
    // "gifs" or "stickers".
    property string page
    signal fileSelected(string name, string path)
    signal stickerSent()

    objectName: "expandedSmiles"
    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 300
    height: parent ? parent.height - Math.min(80, parent.height / 6) : 400
    y: parent ? parent.height - height : 0
    Overlay.modal: Rectangle { color: "transparent" }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    background: Rectangle {
        color: Theme.scaffoldBackground
        radius: 10
        border.width: 1
        border.color: Theme.divider
    }
    onOpened: connector.setExpanded(true)
    onClosed: {
        connector.setExpanded(false)
        content.active = false
    }
    onAboutToShow: content.active = true

    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            id: heads
            x: 10
            height: 50
            Repeater {
                model: [
                    { page: "gifs", title: sheet.connector.tabTitles[sheet.connector.tabTitles.length - 2] },
                    { page: "stickers", title: sheet.connector.tabTitles[sheet.connector.tabTitles.length - 1] }
                ]
                delegate: Item {
                    id: head
                    required property var modelData
                    objectName: "expandedTab_" + modelData.page
                    width: label.implicitWidth + 24
                    height: heads.height
                    Text {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 10
                        height: 30
                        verticalAlignment: Text.AlignVCenter
                        text: head.modelData.title
                        font: Theme.textTheme.labelLarge.font
                        color: sheet.page === head.modelData.page ? Theme.navigationSelected
                                                                  : Theme.navigationUnselected
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        visible: sheet.page === head.modelData.page
                        color: Theme.primaryColor
                    }
                    TapHandler { onTapped: sheet.page = head.modelData.page }
                }
            }
        }
        Loader {
            id: content
            anchors.fill: parent
            anchors.topMargin: heads.height + 4
            active: false
            sourceComponent: sheet.page === "stickers" ? stickersPage : gifsPage
        }
    }

    Component {
        id: gifsPage
        GifsBar {
            id: gifs
            picker: sheet.connector.makeGifs(true, gifs)
            onSelected: (name, path) => sheet.fileSelected(name, path)
            onCloseRequested: sheet.close()
        }
    }
    Component {
        id: stickersPage
        StickersList {
            id: stickers
            connector: sheet.connector.makeStickersList(stickers)
            isExpanded: true
            onCloseRequested: sheet.close()
            Connections {
                target: stickers.connector
                function onStickerSent() { sheet.stickerSent() }
            }
        }
    }
}
