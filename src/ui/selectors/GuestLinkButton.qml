import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The row above the members of a call's selector that copies the call's guest link: the chain
// and "Copy link" until the link is on the clipboard, then the copy icon and "Link copied",
// deaf to taps. Enter or Space take it from the keyboard.
Rectangle {
    id: row
    required property ContactSelectorConnector connector
    readonly property bool copied: connector.guestLinkCopied

    objectName: "guestLinkButton"
    height: 60
    color: "transparent"
    activeFocusOnTab: !copied
    Keys.onReturnPressed: row.copy()
    Keys.onEnterPressed: row.copy()
    Keys.onSpacePressed: row.copy()

    function copy() {
        if (!row.copied)
            row.connector.copyGuestLink()
    }

    Item {
        id: iconBox
        x: 5
        width: 50
        height: 50
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            anchors.centerIn: parent
            name: row.copied ? "copy_24" : "chain_24"
            color: Theme.primaryColor
        }
    }
    Text {
        objectName: "guestLinkText"
        anchors.left: iconBox.right
        anchors.leftMargin: 5
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        text: row.copied ? Texts.guestLinkCopied : Texts.guestCopyLink
        elide: Text.ElideRight
        font: Theme.textTheme.titleMedium.font
        color: Theme.primaryColor
        textFormat: Text.PlainText
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 60
        width: parent.width - 60
        height: 1
        color: Theme.divider
    }
    TapHandler {
        enabled: !row.copied
        onTapped: row.copy()
    }
    HoverHandler { cursorShape: row.copied ? Qt.ArrowCursor : Qt.PointingHandCursor }
    FocusRing { gap: -2 }
}
