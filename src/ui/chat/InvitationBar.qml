import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Under the list: Reject and Accept for an incoming invitation, Unblock user for a blocked
// person.
Rectangle {
    id: bar
    required property ConversationConnector connector

    objectName: "invitationBar"
    color: Theme.colorScheme.surface
    Row {
        anchors.centerIn: parent
        spacing: 20
        ColoredNonAccentButton {
            objectName: "rejectButton"
            visible: !bar.connector.blocked
            text: Texts.rejectButton
            pressHandler: () => bar.connector.rejectInvite()
        }
        ColoredButton {
            objectName: "acceptButton"
            visible: !bar.connector.blocked
            text: Texts.acceptButton
            pressHandler: () => bar.connector.acceptInvite()
        }
        ColoredButton {
            objectName: "unblockButton"
            visible: bar.connector.blocked
            text: Texts.unblockUserButton
            pressHandler: () => bar.connector.unblock()
        }
    }
}
