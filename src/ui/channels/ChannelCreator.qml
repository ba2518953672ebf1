import QtQuick
import Vantrelux.Channels
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// "New channel": the name (at most 50), the description (at most 180), the language and the
// category from the service's lists, the avatar, and Create once the name, the language and the
// category are there.
Rectangle {
    id: dialog
    required property ChannelCreatorConnector connector
    signal done(var result)

    objectName: "channelCreator"
    implicitWidth: 460
    implicitHeight: 640
    color: Theme.dialogBackground
    radius: Theme.dialogRadius

    ChannelAvatarPicker {
        id: picker
        creator: dialog.connector
    }
    Connections {
        target: dialog.connector
        function onCreated() {
            dialog.done(true)
        }
    }
    Appbar {
        id: appbar
        titleText: Texts.createChannel
        leadingAsset: "cross_24"
        decoration: Component { Item {} }
        onCloseRequested: dialog.done(null)
    }
    Flickable {
        anchors.top: appbar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 20
            EditorField {
                objectName: "channelAlias"
                width: parent.width
                hint: Texts.channelAlias
                accept: typed => dialog.connector.setAlias(typed)
                Component.onCompleted: input.forceActiveFocus()
            }
            EditorField {
                objectName: "channelDescription"
                width: parent.width
                hint: Texts.descriptionWithMaxLength("180")
                multiLine: true
                maxLines: 4
                accept: typed => dialog.connector.setDescription(typed)
            }
            FilterRow {
                objectName: "creatorLanguage"
                width: parent.width
                label: Texts.language
                current: dialog.connector.languageTitle
                items: dialog.connector.languageTitles
                choose: dialog.connector.chooseLanguage
            }
            FilterRow {
                objectName: "creatorCategory"
                width: parent.width
                label: Texts.category
                current: dialog.connector.categoryTitle
                items: dialog.connector.categoryTitles
                choose: dialog.connector.chooseCategory
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                ContextMenu {
                    objectName: "avatarMenu"
                    openOnPrimaryPress: true
                    beforeOpen: () => {
                        const focused = dialog.Window.activeFocusItem
                        if (focused)
                            focused.focus = false
                        return true
                    }
                    entryBuilder: () => {
                        const entries = [{ icon: "image_20", title: Texts.galleryButtonTitle,
                                           onTap: () => picker.pick() }]
                        if (dialog.connector.hasAvatar)
                            entries.push({ icon: "trash_20", title: Texts.removeAvatarButton,
                                           onTap: () => dialog.connector.removeAvatar() })
                        return [entries]
                    }
                    CustomAvatar {
                        objectName: "creatorAvatar"
                        size: 230
                        hideStatus: true
                        imageBytes: dialog.connector.hasAvatar ? dialog.connector.avatar : undefined
                        initials: dialog.connector.initials
                        backgroundColor: dialog.connector.initials.length > 0
                                         ? Theme.primaryColor : Theme.colorScheme.primaryContainer
                        textColor: Theme.colorScheme.primaryContainer
                    }
                }
                Text {
                    objectName: "avatarText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.connector.hasAvatar ? Texts.removeButton : Texts.selectGroupAvatar
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.primaryColor
                    textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent
                        enabled: dialog.connector.hasAvatar
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: dialog.connector.removeAvatar()
                    }
                }
            }
            ColoredButton {
                objectName: "createChannelConfirm"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                text: dialog.connector.processing ? "" : Texts.create
                pressHandler: dialog.connector.canCreate ? () => dialog.connector.create() : null
            }
        }
    }
}
