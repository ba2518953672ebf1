import QtQuick
import Vantrelux.Elements
import Vantrelux.Chat

// Unicode's emoji in 7 columns under a row of category tabs, the recent ones first ("No Recents"
// while there are none), drawn with the colour emoji font. A tap chooses one.
Item {
    id: picker
    property int category: 0
    signal chosen(string emoji)

    readonly property EmojiCatalogue model: EmojiCatalogue {}

    objectName: "emojiPicker"

    Row {
        id: tabs
        width: parent.width
        height: 36
        Repeater {
            model: picker.model.categoryIcons
            delegate: Item {
                id: tab
                required property string modelData
                required property int index
                objectName: "emojiCategory" + index
                width: tabs.width / picker.model.categoryIcons.length
                height: tabs.height
                Text {
                    anchors.centerIn: parent
                    text: tab.modelData
                    font.family: picker.model.fontFamily
                    font.pixelSize: 18
                    opacity: picker.category === tab.index ? 1 : 0.5
                    textFormat: Text.PlainText
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    color: Theme.colorScheme.secondaryContainer
                    visible: picker.category === tab.index
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                TapHandler { onTapped: picker.category = tab.index }
            }
        }
    }
    GridView {
        id: grid
        objectName: "emojiGrid"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        cellWidth: width / 7
        cellHeight: cellWidth
        model: picker.category === 0 ? picker.model.recent : picker.model.emojiOf(picker.category)
        delegate: Item {
            id: cell
            required property string modelData
            objectName: "emojiCell"
            width: grid.cellWidth
            height: grid.cellHeight
            Text {
                anchors.centerIn: parent
                text: cell.modelData
                font.family: picker.model.fontFamily
                font.pixelSize: 20
                textFormat: Text.PlainText
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler {
                // Choosing reorders the recent tab, which may rebuild this cell: last.
                onTapped: {
                    const emoji = cell.modelData
                    const catalogue = picker.model
                    picker.chosen(emoji)
                    catalogue.choose(emoji)
                }
            }
        }
    }
    Text {
        objectName: "emojiNoRecents"
        anchors.centerIn: grid
        visible: picker.category === 0 && picker.model.recent.length === 0
        text: picker.model.noRecentsText
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
        textFormat: Text.PlainText
    }
}
