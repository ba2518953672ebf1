import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// The open chat in the right panel: the header, the message list, the composer's place and the
// invitation bar. Without a chat the panel stays empty.
Rectangle {
    id: screen
    required property ConversationConnector connector

    objectName: "conversation"
    color: Theme.scaffoldBackground
    onWidthChanged: connector.availableWidth = width
    Component.onCompleted: connector.availableWidth = width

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
        }
        ComposerPlaceholder {
            id: composer
            width: parent.width
            visible: screen.connector.canSendMessage
            height: visible ? implicitHeight : 0
        }
        InvitationBar {
            id: invitation
            width: parent.width
            connector: screen.connector
            visible: screen.connector.showsInvitationBar
            height: visible ? 50 : 0
        }
    }
}
