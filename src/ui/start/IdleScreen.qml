import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The right panel while no chat is open: the welcome dialog for a user without contacts, else
// a small chip while the realtime connection is not up.
Rectangle {
    id: screen
    required property IdleScreenConnector connector
    // Inside the conversation screen the chip is never shown.
    property bool showStatus: true
    property bool dialogDismissed: false

    objectName: "idleScreen"
    color: Theme.scaffoldBackground

    WelcomeDialog {
        anchors.centerIn: parent
        visible: !screen.connector.hasContacts && !screen.dialogDismissed
        userAlias: screen.connector.userAlias
        onShare: screen.connector.shareId()
        onClose: screen.dialogDismissed = true
    }
    Rectangle {
        objectName: "statusChip"
        visible: screen.showStatus && (screen.connector.hasContacts || screen.dialogDismissed)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 15
        width: 200
        height: status.height + 10
        radius: 10
        color: Theme.colorScheme.inverseSurface
        opacity: screen.connector.connected ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 1000 } }
        Text {
            id: status
            anchors.centerIn: parent
            text: screen.connector.statusText
            color: Theme.colorScheme.surface
            font: Theme.textTheme.bodySmall.font
            textFormat: Text.PlainText
        }
    }
}
