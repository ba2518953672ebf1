import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Above the list while the chat has pinned messages: one of them at a time; a click goes to it
// and moves the bar to the one before, the button opens the list of all of them.
Rectangle {
    id: bar
    required property PinnedMessagesBar pinned
    signal listRequested()

    objectName: "pinnedBar"
    height: 50
    color: Theme.colorScheme.primaryContainer

    TapHandler {
        onTapped: bar.pinned.tap(true)
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    Column {
        anchors.left: parent.left
        anchors.leftMargin: 15
        anchors.right: listButton.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "pinnedTitle"
            width: parent.width
            text: bar.pinned.title
            font: Theme.textTheme.bodySmall.font
            color: Theme.hintText
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Row {
            width: parent.width
            spacing: 0
            Text {
                id: mark
                text: bar.pinned.mark
                visible: text.length > 0
                font: Theme.primaryTextTheme.titleMedium.font
                color: Theme.primaryColor
                textFormat: Text.PlainText
            }
            Text {
                objectName: "pinnedText"
                width: parent.width - (mark.visible ? mark.width : 0)
                text: bar.pinned.text
                font: Theme.primaryTextTheme.titleMedium.font
                color: Theme.primaryTextTheme.titleMedium.color
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
    }
    ToolbarButton {
        id: listButton
        objectName: "pinnedListButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        circle: true
        size: 48
        asset: "pin_list_24"
        tooltip: Texts.pinnedMessages
        tapHandler: () => bar.listRequested()
    }
}
