import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat
import Vantrelux.Media
import Vantrelux.Stickers

// The open chat in the right panel: the header, the voice player's bar while a voice message
// plays, the pinned bar, the message list, the composer and the invitation bar; the smileys bar floats over the list's lower left while the pointer is over
// it or the smiley button. Files dropped on the screen go to the composer. Without a chat the
// panel stays empty.
Rectangle {
    id: screen
    required property ConversationConnector connector

    objectName: "conversation"
    color: Theme.scaffoldBackground
    onWidthChanged: connector.availableWidth = width
    Component.onCompleted: connector.availableWidth = width

    function showSmiles() {
        smilesTimer.stop()
        smilesTimer.afterSend = false
        smilesLoader.active = true
    }
    function hideSmilesLater() {
        smilesTimer.restart()
    }
    // A sent sticker: the bar goes even with the pointer on it.
    function hideSmilesAfterSend() {
        smilesTimer.afterSend = true
        smilesTimer.restart()
    }

    Connections {
        target: screen.connector.composer
        function onResetDone() {
            list.jumpTo(0, 0)
        }
    }
    // The pointer's leaving of the smiley button may come after its entering of the bar: the bar
    // stays while it keeps itself open, and goes once it no longer does.
    Timer {
        id: smilesTimer
        property bool afterSend: false
        interval: 600
        onTriggered: {
            const bar = smilesLoader.item as SmilesBar
            if (!afterSend && bar !== null && bar.keepsOpen) {
                restart()
                return
            }
            afterSend = false
            smilesLoader.active = false
        }
    }

    Column {
        anchors.fill: parent
        visible: screen.connector.hasChat

        ConversationHeader {
            id: header
            width: parent.width
            connector: screen.connector
        }
        SelectionToolbar {
            id: selectionBar
            width: parent.width
            selection: screen.connector.selection
            visible: screen.connector.selection.toolbarShown
            height: visible ? 40 : 0
        }
        // While a voice message plays or is paused.
        PlayerBarSlot {
            id: playerBar
            width: parent.width
            shown: screen.connector.playerShown
            playerId: screen.connector.audioId
            filePath: screen.connector.audioPath
        }
        PinnedBar {
            id: pinnedBar
            width: parent.width
            pinned: screen.connector.pinnedBar
            visible: screen.connector.pinnedCount > 0
            height: visible ? 50 : 0
            onListRequested: screen.connector.pinnedList.show()
        }
        MessagesList {
            id: list
            width: parent.width
            height: parent.height - header.height - composer.height - invitation.height
                    - selectionBar.height - playerBar.height - pinnedBar.height
            connector: screen.connector
            onReplyRequested: id => screen.connector.composer.startReply(id)
            onEditRequested: id => screen.connector.composer.startEdit(id)
        }
        Composer {
            id: composer
            width: parent.width
            connector: screen.connector.composer
            visible: screen.connector.canSendMessage
            height: visible ? implicitHeight : 0
            onSmileEntered: screen.showSmiles()
            onSmileExited: screen.hideSmilesLater()
        }
        InvitationBar {
            id: invitation
            width: parent.width
            connector: screen.connector
            visible: screen.connector.showsInvitationBar
            height: visible ? 50 : 0
        }
    }
    Loader {
        id: smilesLoader
        active: false
        x: 10
        y: list.y + list.height - 403
        opacity: status === Loader.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        sourceComponent: SmilesBar {
            connector: screen.connector.smilesBar
            onInserted: text => composer.insertText(text)
            onPointerEntered: screen.showSmiles()
            onPointerExited: screen.hideSmilesLater()
            onFileSelected: (name, path) => screen.connector.composer.sendFile(name, path)
            onStickerSent: screen.hideSmilesAfterSend()
            onExpandRequested: page => {
                expandedSmiles.page = page
                expandedSmiles.open()
                smilesTimer.stop()
                smilesLoader.active = false
            }
        }
    }
    ExpandedSmiles {
        id: expandedSmiles
        connector: screen.connector.smilesBar
        onFileSelected: (name, path) => screen.connector.composer.sendFile(name, path)
    }
    Loader {
        objectName: "pinnedListLoader"
        anchors.fill: parent
        active: screen.connector.pinnedList.open
        sourceComponent: PinnedList {
            pinned: screen.connector.pinnedList
            playerShown: screen.connector.playerShown
            playerId: screen.connector.audioId
            playerPath: screen.connector.audioPath
            Component.onCompleted: forceActiveFocus()
        }
    }
    Loader {
        id: selectText
        property string messageText
        objectName: "selectTextLoader"
        anchors.fill: parent
        active: false
        sourceComponent: SelectText {
            messageText: selectText.messageText
            canReply: screen.connector.canSendMessage
            onCloseRequested: selectText.active = false
            onCopyRequested: text => screen.connector.selection.copyText(text)
            onShareRequested: text => screen.connector.selection.shareText(text)
            onReplyRequested: text => screen.connector.selection.replyWithText(text)
        }
    }
    Connections {
        target: screen.connector.selection
        function onSelectTextRequested(id, text) {
            selectText.messageText = text
            selectText.active = true
        }
    }
    // A page under another (the media viewer over the window) takes no keys.
    Shortcut {
        sequence: "Esc"
        enabled: screen.visible && screen.connector.selection.count > 0
                 && !screen.connector.pinnedList.open
        onActivated: screen.connector.selection.cancel()
    }
    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        enabled: screen.visible && screen.connector.hasChat && !screen.connector.pinnedList.open
        onActivated: list.openMenuByKeyboard()
    }
    DropArea {
        anchors.fill: parent
        enabled: screen.connector.canSendMessage
        keys: ["text/uri-list"]
        onDropped: drop => {
            screen.connector.composer.attachUrls(drop.urls)
            drop.accept()
        }
    }
}
