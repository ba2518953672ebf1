import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Under the list: Reject and Accept for an incoming invitation (at both ends), Unblock user for a
// blocked person (centred). While the chosen answer runs only a progress indicator shows.
Rectangle {
    id: bar
    required property ConversationConnector connector

    objectName: "invitationBar"
    color: Theme.colorScheme.primaryContainer

    component BarItem: Text {
        id: entry
        signal tapped()
        font: Theme.textTheme.titleLarge.font
        elide: Text.ElideRight
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: entry.tapped() }
    }

    AdaptiveLoadIndicator {
        objectName: "invitationBusy"
        anchors.centerIn: parent
        visible: bar.connector.invitationBusy
        size: 50
    }
    Item {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        visible: !bar.connector.invitationBusy
        BarItem {
            objectName: "rejectButton"
            anchors.left: parent.left
            height: parent.height
            width: Math.min(implicitWidth, parent.width / 2)
            visible: !bar.connector.blocked
            text: Texts.rejectButton.toUpperCase()
            color: Theme.textTheme.titleLarge.color
            onTapped: bar.connector.rejectInvite()
        }
        BarItem {
            objectName: "acceptButton"
            anchors.right: parent.right
            height: parent.height
            width: Math.min(implicitWidth, parent.width / 2)
            visible: !bar.connector.blocked
            text: Texts.acceptButton.toUpperCase()
            color: Theme.primaryColor
            onTapped: bar.connector.acceptInvite()
        }
        BarItem {
            objectName: "unblockButton"
            anchors.centerIn: parent
            height: parent.height
            width: Math.min(implicitWidth, parent.width)
            visible: bar.connector.blocked
            text: Texts.unblockUserButton.toUpperCase()
            color: Theme.primaryColor
            onTapped: bar.connector.unblock()
        }
    }
}
