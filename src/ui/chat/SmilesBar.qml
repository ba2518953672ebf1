import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat
import Vantrelux.Stickers

// The floating panel of smileys, emoji, GIFs and stickers over the lower left of the list. A
// chosen smiley or emoji goes to `inserted`, a picked GIF's stored file to `fileSelected`; a sent
// sticker is reported (`stickerSent`). The search button of the GIF tab asks for the large
// sheet (`expandRequested`). The pointer entering and leaving the panel is reported so that the
// conversation keeps it open while the pointer is over it.
Rectangle {
    id: bar
    required property SmilesBarConnector connector
    property int currentTab: 0
    signal inserted(string text)
    signal fileSelected(string name, string path)
    signal stickerSent()
    signal expandRequested(string page)
    signal pointerEntered()
    signal pointerExited()

    // The pointer is over the bar, or a picked GIF is being stored: the bar stays.
    readonly property GifsBar gifs: gifsPage.item as GifsBar
    readonly property bool keepsOpen: hover.hovered || (gifs !== null && gifs.picker.processing)
    readonly property int emojiTab: connector.hasSmiles ? 1 : 0
    readonly property int gifsTab: emojiTab + 1
    readonly property int stickersTab: emojiTab + 2

    objectName: "smilesBar"
    width: 300
    height: 400
    radius: 10
    color: Theme.colorScheme.primaryContainer
    clip: true
    border.width: 1
    border.color: Theme.shadow

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? bar.pointerEntered() : bar.pointerExited()
    }

    Row {
        id: header
        width: parent.width
        height: 50
        Repeater {
            model: bar.connector.tabTitles
            delegate: Item {
                id: head
                required property string modelData
                required property int index
                objectName: "smilesTab" + index
                width: label.implicitWidth + 24
                height: header.height
                Text {
                    id: label
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 10
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    text: head.modelData
                    font: Theme.textTheme.labelLarge.font
                    color: bar.currentTab === head.index ? Theme.navigationSelected : Theme.navigationUnselected
                    textFormat: Text.PlainText
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    visible: bar.currentTab === head.index
                    color: Theme.primaryColor
                }
                TapHandler { onTapped: bar.currentTab = head.index }
            }
        }
    }
    ToolbarButton {
        objectName: "smilesSortButton"
        anchors.right: parent.right
        y: 3
        visible: bar.connector.hasSortIcon(bar.currentTab)
        asset: bar.connector.sortByLastUse ? "sort_activity_24" : "sort_alphabetically_24"
        circle: true
        size: 44
        leftMargin: 2
        rightMargin: 2
        tapHandler: () => bar.connector.toggleSort()
    }
    ToolbarButton {
        objectName: "smilesSearchButton"
        anchors.right: parent.right
        y: 3
        visible: bar.connector.hasSearchIcon(bar.currentTab)
        asset: "search_24"
        circle: true
        size: 44
        leftMargin: 2
        rightMargin: 2
        tapHandler: () => bar.expandRequested(bar.currentTab === bar.stickersTab ? "stickers" : "gifs")
    }
    Item {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ListView {
            id: smileys
            objectName: "smileysPage"
            anchors.fill: parent
            visible: bar.connector.hasSmiles && bar.currentTab === 0
            clip: true
            model: Math.ceil(bar.connector.smileys.length / 5)
            delegate: Row {
                id: smileyRow
                required property int index
                width: smileys.width
                height: 50
                Repeater {
                    model: 5
                    delegate: Item {
                        id: cell
                        required property int index
                        readonly property var smiley: bar.connector.smileys[smileyRow.index * 5 + index]
                        width: smileyRow.width / 5
                        height: smileyRow.height
                        Image {
                            objectName: "smileyCell"
                            anchors.centerIn: parent
                            visible: cell.smiley !== undefined
                            height: 40
                            fillMode: Image.PreserveAspectFit
                            source: cell.smiley !== undefined ? cell.smiley.source : ""
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler {
                                onTapped: {
                                    const code = cell.smiley.code
                                    bar.inserted(code)
                                    bar.connector.smileyUsed(code)
                                }
                            }
                        }
                    }
                }
            }
        }
        EmojiPicker {
            anchors.fill: parent
            visible: bar.currentTab === bar.emojiTab
            onChosen: emoji => bar.inserted(emoji)
        }
        // Made when first shown, kept while the bar is.
        Loader {
            id: gifsPage
            objectName: "gifsPage"
            anchors.fill: parent
            visible: bar.currentTab === bar.gifsTab
            active: visible || status === Loader.Ready
            sourceComponent: GifsBar {
                id: gifs
                picker: bar.connector.makeGifs(false, gifs)
                onSelected: (name, path) => bar.fileSelected(name, path)
            }
        }
        Loader {
            objectName: "stickersPage"
            anchors.fill: parent
            visible: bar.currentTab === bar.stickersTab
            active: visible || status === Loader.Ready
            sourceComponent: StickersList {
                id: stickers
                connector: bar.connector.makeStickersList(stickers)
                Connections {
                    target: stickers.connector
                    function onStickerSent() { bar.stickerSent() }
                }
            }
        }
    }
}
