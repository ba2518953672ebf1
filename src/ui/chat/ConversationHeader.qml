import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Chat

// The chat's avatar, name and status line (a tap opens its profile), then the call, video,
// search and menu buttons.
Rectangle {
    id: header
    required property ConversationConnector connector

    objectName: "conversationHeader"
    height: 60
    color: Theme.withOpacity(Theme.colorScheme.primaryContainer.a > 0
                             ? Theme.colorScheme.primaryContainer : Theme.colorScheme.primary, 0.8)

    Row {
        id: titleRow
        objectName: "conversationTitle"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - actions.width - 20
        spacing: 10
        CustomAvatar {
            anchors.verticalCenter: parent.verticalCenter
            size: 40
            initials: header.connector.title.substring(0, 1).toUpperCase()
            backgroundColor: header.connector.chatColor
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 50
            Row {
                spacing: 5
                width: parent.width
                Text {
                    objectName: "conversationName"
                    width: Math.min(implicitWidth, parent.width - (mutedIcon.visible ? 26 : 0))
                    text: header.connector.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.primaryTextTheme.titleLarge.font
                    color: Theme.primaryTextTheme.titleLarge.color
                }
                Icon {
                    id: mutedIcon
                    objectName: "mutedMark"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: header.connector.muted
                    name: "speaker_crossed_16"
                }
            }
            Text {
                objectName: "conversationStatus"
                visible: text.length > 0
                width: parent.width
                text: header.connector.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.labelSmall.font
                color: Theme.textTheme.labelSmall.color
            }
        }
        HoverHandler { cursorShape: header.connector.opensProfile ? Qt.PointingHandCursor : Qt.ArrowCursor }
        TapHandler { onTapped: header.connector.openProfile() }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        ToolbarButton {
            objectName: "callButton"
            keyboard: true
            visible: header.connector.callAvailable
            asset: "call_24"
            tapHandler: () => header.connector.startCall(false)
        }
        ToolbarButton {
            objectName: "videoCallButton"
            keyboard: true
            visible: header.connector.callAvailable
            asset: "camera_24"
            tapHandler: () => header.connector.startCall(true)
        }
        ToolbarButton {
            objectName: "searchButton"
            keyboard: true
            asset: "search_20"
            tooltip: Texts.search
            tapHandler: () => header.connector.openSearch()
        }
        ContextMenu {
            id: menu
            objectName: "chatMenu"
            visible: header.connector.menuSections.length > 0
            width: 44
            height: 44
            openOnPrimaryPress: true
            keyboardOpens: true
            entryBuilder: () => header.connector.menuSections.map(section => section.map(entry => ({
                key: entry.key,
                icon: entry.icon,
                title: entry.title,
                onTap: () => ChatMenuRunner.choose(header.connector, entry.item)
            })))
            Icon {
                anchors.centerIn: parent
                name: "points_vertical_24"
                color: Theme.primaryColor
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
