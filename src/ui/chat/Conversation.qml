import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// The open chat in the right panel: the header, the message list, the composer and the
// invitation bar; the smileys bar floats over the list's lower left while the pointer is over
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
        smilesLoader.active = true
    }
    function hideSmilesLater() {
        smilesTimer.restart()
    }

    Connections {
        target: screen.connector.composer
        function onResetDone() {
            list.jumpTo(0, 0)
        }
    }
    Timer {
        id: smilesTimer
        interval: 600
        onTriggered: smilesLoader.active = false
    }

    Column {
        anchors.fill: parent
        visible: screen.connector.hasChat

        ConversationHeader {
            id: header
            width: parent.width
            connector: screen.connector
        }
        MessagesList {
            id: list
            width: parent.width
            height: parent.height - header.height - composer.height - invitation.height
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
        y: header.height + list.height - 403
        opacity: status === Loader.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        sourceComponent: SmilesBar {
            connector: screen.connector.smilesBar
            onInserted: text => composer.insertText(text)
            onPointerEntered: screen.showSmiles()
            onPointerExited: screen.hideSmilesLater()
        }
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
