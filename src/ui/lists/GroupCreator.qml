import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Lists

// "New group" in two steps: choose the members, then the name and maybe an avatar.
DialogContainer {
    id: dialog
    required property GroupCreatorConnector connector
    readonly property GroupCreatorState creator: GroupCreatorState {
        connector: dialog.connector
    }

    objectName: "groupCreator"
    title: Texts.newGroup
    subtitle: creator.step === 0 ? Texts.selectContact : Texts.chatProps
    mainLabel: creator.step === 0 ? Texts.next : Texts.drawerCreateChat
    mainHandler: () => {
        if (dialog.creator.next())
            dialog.done("done")
    }
    backHandler: creator.step === 1 ? () => dialog.creator.back() : null
    implicitHeight: 640

    Column {
        width: parent.width

        ToolBar {
            id: search
            objectName: "membersSearch"
            visible: dialog.creator.step === 0
            bgColor: Theme.colorScheme.primaryContainer
            sortByActivity: dialog.creator.sortByActivity
            searchTapHandler: () => search.field.forceActiveFocus()
            searchStopHandler: () => {
                search.text = ""
                dialog.creator.filter = ""
            }
            sortTapHandler: () => dialog.creator.toggleSort()
            Connections {
                target: search.field
                function onTextChanged() {
                    dialog.creator.filter = search.field.text
                }
            }
        }
        Rectangle {
            objectName: "selectedStrip"
            width: parent.width
            height: dialog.creator.selectedCount > 0 ? 60 : 0
            clip: true
            color: Theme.colorScheme.primaryContainer
            Behavior on height {
                NumberAnimation { duration: 150 }
            }
            ListView {
                anchors.fill: parent
                orientation: ListView.Horizontal
                model: dialog.creator.selected
                delegate: Item {
                    id: chosen
                    required property var model
                    objectName: "memberPreview"
                    width: 60
                    height: 60
                    ContactAvatar {
                        x: 10
                        y: 10
                        avatarState: dialog.creator.avatarOf(chosen.model.serverId)
                    }
                    Rectangle {
                        x: 35
                        y: 5
                        width: 20
                        height: 20
                        radius: 10
                        color: Theme.icon
                        Icon {
                            anchors.centerIn: parent
                            name: "cross_16"
                            color: Theme.scaffoldBackground
                        }
                    }
                    TapHandler {
                        onTapped: dialog.creator.toggle(chosen.model.serverId)
                    }
                }
            }
        }
        ListView {
            id: members
            objectName: "membersList"
            visible: dialog.creator.step === 0
            width: parent.width
            height: 360
            clip: true
            model: dialog.creator.members
            delegate: Item {
                id: member
                required property var model
                required property int index
                width: members.width
                height: 61
                Rectangle {
                    visible: member.index > 0
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
                AbstractContact {
                    objectName: "memberRow"
                    y: 1
                    width: parent.width
                    avatarSize: 40
                    minHeight: 60
                    title: member.model.title
                    isSelected: member.model.selected
                    avatar: Component {
                        ContactAvatar {
                            avatarState: dialog.creator.avatarOf(member.model.serverId)
                        }
                    }
                    tailTop: Component {
                        CustomCheckBox {
                            value: member.model.selected
                        }
                    }
                    TapHandler {
                        onTapped: dialog.creator.toggle(member.model.serverId)
                    }
                }
            }
        }
        Column {
            objectName: "groupSettings"
            visible: dialog.creator.step === 1
            width: parent.width
            spacing: 10
            Item { width: 1; height: 20 }
            ContextMenu {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 230
                height: 230
                entryBuilder: () => {
                    const entries = [{ icon: "image_20", title: Texts.galleryButtonTitle,
                                       onTap: () => dialog.creator.pickAvatar() }]
                    if (dialog.creator.hasAvatar)
                        entries.push({ icon: "trash_20", title: Texts.removeAvatarButton,
                                       onTap: () => dialog.creator.removeAvatar() })
                    return [entries]
                }
                CustomAvatar {
                    objectName: "groupAvatar"
                    size: 230
                    imageBytes: dialog.creator.hasAvatar ? dialog.creator.avatarData : undefined
                    initials: dialog.creator.initials
                    TapHandler {
                        onTapped: dialog.creator.pickAvatar()
                    }
                }
            }
            LinkButton {
                objectName: "avatarLink"
                anchors.horizontalCenter: parent.horizontalCenter
                textAlign: Text.AlignHCenter
                text: dialog.creator.hasAvatar ? Texts.removeButton : Texts.selectGroupAvatar
                pressHandler: () => {
                    if (dialog.creator.hasAvatar)
                        dialog.creator.removeAvatar()
                    else
                        dialog.creator.pickAvatar()
                }
            }
            Rectangle {
                x: 10
                width: parent.width - 20
                height: 48
                color: Theme.colorScheme.primaryContainer
                TextInput {
                    id: name
                    objectName: "groupName"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    verticalAlignment: TextInput.AlignVCenter
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    clip: true
                    onTextEdited: dialog.creator.name = text
                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: name.text.length === 0
                        text: Texts.enterChatName
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.hintText
                    }
                    Connections {
                        target: dialog.creator
                        function onStepChanged() {
                            if (dialog.creator.focusName)
                                name.forceActiveFocus()
                            else
                                name.focus = false
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.disabled
                }
            }
        }
    }
}
