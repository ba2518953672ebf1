import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Media

// All pinned messages of the chat over the conversation, newest first: a search in the app bar,
// and per message Unpin and Go to message (its menu, or a click for the latter).
Rectangle {
    id: screen
    required property PinnedMessagesList pinned
    // The voice message that plays or is paused, if any: its bar shows under the app bar.
    property bool playerShown
    property string playerId
    property string playerPath

    objectName: "pinnedList"
    color: Theme.scaffoldBackground
    focus: true
    // Wherever the focus is (the search field, after a menu): a search ends first, then the list.
    Shortcut {
        sequence: "Esc"
        enabled: screen.visible
        onActivated: screen.pinned.back()
    }

    Rectangle {
        id: appbar
        width: parent.width
        height: 56
        color: Theme.colorScheme.surface
        ToolbarButton {
            id: back
            objectName: "pinnedBack"
            keyboard: true
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            circle: true
            size: 44
            asset: "arrow_left_24"
            tapHandler: () => screen.pinned.back()
        }
        Text {
            visible: !screen.pinned.searching
            anchors.left: back.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.pinnedMessages
            font: Theme.textTheme.titleLarge.font
            color: Theme.textTheme.titleLarge.color
            textFormat: Text.PlainText
        }
        TextField {
            id: search
            objectName: "pinnedSearch"
            visible: screen.pinned.searching
            anchors.left: back.right
            anchors.right: action.left
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: Texts.searchMessage
            maximumLength: 50
            background: null
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            text: screen.pinned.searchText
            onTextEdited: screen.pinned.searchText = text
        }
        ToolbarButton {
            id: action
            objectName: screen.pinned.searching ? "pinnedClearSearch" : "pinnedSearchButton"
            keyboard: true
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: screen.pinned.searching || screen.pinned.count > 0
            circle: true
            size: 44
            asset: screen.pinned.searching ? "cross_24" : "search_24"
            tapHandler: () => {
                if (screen.pinned.searching) {
                    screen.pinned.searchText = ""
                } else {
                    screen.pinned.searching = true
                    search.forceActiveFocus()
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
    }
    Text {
        objectName: "pinnedNoResults"
        anchors.centerIn: parent
        visible: screen.pinned.count === 0
        text: Texts.noResults
        font: Theme.textTheme.bodyLarge.font
        color: Theme.hintText
        textFormat: Text.PlainText
    }
    PlayerBarSlot {
        id: playerBar
        anchors.top: appbar.bottom
        width: parent.width
        shown: screen.playerShown
        playerId: screen.playerId
        filePath: screen.playerPath
    }
    ListView {
        id: list
        objectName: "pinnedListView"
        anchors.top: playerBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: screen.pinned.rows
        spacing: 6
        topMargin: 6
        delegate: Item {
            id: row
            required property string messageId
            required property string text
            required property string senderAlias
            required property string time
            required property bool mine
            objectName: "pinnedRow"
            width: ListView.view.width
            height: bubble.height
            Rectangle {
                id: bubble
                objectName: "pinnedBubble"
                x: row.mine ? row.width - width - 10 : 10
                width: Math.min(row.width * 0.75, Math.max(body.implicitWidth, head.implicitWidth) + 24)
                height: head.height + body.height + 20
                radius: 12
                color: row.mine ? Theme.colorScheme.primaryContainer : Theme.colorScheme.surface
                Text {
                    id: head
                    x: 12
                    y: 8
                    text: row.senderAlias + "  " + row.time
                    font: Theme.textTheme.bodySmall.font
                    color: Theme.primaryColor
                    textFormat: Text.PlainText
                }
                Text {
                    id: body
                    x: 12
                    anchors.top: head.bottom
                    anchors.topMargin: 4
                    width: parent.width - 24
                    text: row.text
                    wrapMode: Text.Wrap
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    textFormat: Text.PlainText
                }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: screen.pinned.goTo(row.messageId)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: eventPoint => rowMenu.openFor(row.messageId, bubble,
                                                            eventPoint.position.x,
                                                            eventPoint.position.y)
                }
            }
        }
    }
    // A pinned message's menu, as the list's table gives it.
    Menu {
        id: rowMenu
        objectName: "pinnedRowMenu"
        function openFor(id, item, x, y) {
            while (count > 0)
                takeItem(0).destroy()
            for (const entry of screen.pinned.menuOf(id))
                addItem(menuEntry.createObject(rowMenu.contentItem, {
                    text: entry.title, actionId: entry.action, messageId: id,
                    objectName: "pinnedAction" + entry.action
                }))
            if (count === 0)
                return
            popup(item, x, y)
            currentIndex = 0
        }
    }
    Component {
        id: menuEntry
        MenuItem {
            id: entry
            property int actionId: -1
            property string messageId
            onTriggered: screen.pinned.runMenu(entry.actionId, entry.messageId)
        }
    }
}
