import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The own-profile card at the head of the settings column: the avatar (a click opens the
// profile editor), the alias, which scrolls when it is too long, and the ID with a copy button.
Item {
    id: card
    required property EmbeddedProfileConnector connector

    objectName: "embeddedProfile"
    implicitHeight: 120

    CustomAvatar {
        id: avatar
        objectName: "profileAvatar"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        size: 100
        imageBytes: card.connector.hasAvatar ? card.connector.avatar : undefined
        initials: card.connector.initials
        backgroundColor: card.connector.color
        hideStatus: true
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.connector.openProfileEditor()
        }
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Item {
            id: aliasBox
            width: parent.width
            height: alias.implicitHeight
            clip: true
            Text {
                id: alias
                objectName: "profileAlias"
                text: card.connector.alias
                font.family: Theme.textTheme.bodyLarge.font.family
                font.pixelSize: Theme.textTheme.bodyLarge.font.pixelSize
                font.weight: 600
                color: Theme.textTheme.bodyLarge.color
                // A long alias runs by, 25 per second, first after 5 s, without end.
                SequentialAnimation on x {
                    running: alias.implicitWidth > aliasBox.width
                    loops: Animation.Infinite
                    PauseAnimation { duration: 5000 }
                    NumberAnimation {
                        from: 0
                        to: -alias.implicitWidth - 40
                        duration: (alias.implicitWidth + 40) * 40
                    }
                }
            }
        }
        Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.vxId
                font: Theme.textTheme.bodySmall.font
                color: Theme.colorScheme.secondaryContainer
            }
            TextEdit {
                objectName: "profileId"
                anchors.verticalCenter: parent.verticalCenter
                readOnly: true
                selectByMouse: true
                text: card.connector.shownId
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
            Rectangle {
                objectName: "profileCopyId"
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                radius: 12
                color: "transparent"
                Icon {
                    anchors.centerIn: parent
                    name: "copy_16"
                    color: Theme.primaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.connector.copyId()
                }
            }
        }
    }
}
