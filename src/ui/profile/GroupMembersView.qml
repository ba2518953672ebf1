import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The members tab: "Invite to chat" for who may invite, then one row per member with the role,
// the status line and, where it offers anything, a menu opened by a secondary click.
Column {
    id: view
    required property GroupProfileState profile

    objectName: "groupMembers"
    width: parent ? parent.width : 0

    Repeater {
        model: view.profile.members
        delegate: Item {
            id: memberRow
            required property int index
            required property string key
            required property bool isInviteRow
            required property string alias
            required property string initials
            required property string roleText
            required property string statusText
            required property color avatarColor
            required property var avatar
            required property bool hasAvatar
            required property bool isMe
            required property bool hasMenu

            objectName: isInviteRow ? "inviteToChatRow" : "memberRow_" + key
            width: view.width
            height: 60

            Rectangle {
                visible: memberRow.index > 0
                width: parent.width
                height: 1
                color: Theme.divider
            }
            MetaContact {
                visible: memberRow.isInviteRow
                anchors.fill: parent
                icon: "add_contact_24"
                title: memberRow.alias
                showArrow: false
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: view.profile.inviteToChat()
                }
                activeFocusOnTab: memberRow.isInviteRow
                Keys.onReturnPressed: view.profile.inviteToChat()
                Keys.onEnterPressed: view.profile.inviteToChat()
                Keys.onSpacePressed: view.profile.inviteToChat()
                FocusRing {
                    gap: 0
                    radius: 4
                }
            }
            ContextMenu {
                id: menu
                visible: !memberRow.isInviteRow
                anchors.fill: parent
                entryBuilder: () => [view.profile.memberMenu(memberRow.key).map(e => ({
                    key: e.command,
                    icon: e.icon,
                    title: e.title,
                    onTap: () => view.profile.runMemberAction(memberRow.key, e.command, false),
                    onLongTap: () => view.profile.runMemberAction(memberRow.key, e.command, true)
                }))]
                beforeOpen: () => memberRow.hasMenu
                keyboardOpens: memberRow.hasMenu
                Item {
                    width: memberRow.width
                    height: memberRow.height
                    CustomAvatar {
                        id: picture
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        size: 40
                        imageBytes: memberRow.hasAvatar ? memberRow.avatar : undefined
                        initials: memberRow.initials
                        backgroundColor: memberRow.avatarColor
                        hideStatus: true
                    }
                    Column {
                        anchors.left: picture.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            width: parent.width
                            spacing: 8
                            Text {
                                objectName: "memberAlias"
                                width: Math.min(implicitWidth, parent.width - role.width - 8)
                                text: memberRow.alias
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.textTheme.titleMedium.font
                                color: Theme.textTheme.titleMedium.color
                            }
                            Text {
                                id: role
                                objectName: "memberRole"
                                text: memberRow.roleText
                                textFormat: Text.PlainText
                                font: Theme.textTheme.bodySmall.font
                                color: Theme.primaryColor
                                anchors.baseline: parent.children[0].baseline
                            }
                        }
                        Text {
                            width: parent.width
                            text: memberRow.statusText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.textTheme.bodySmall.font
                            color: Theme.textTheme.bodySmall.color
                        }
                    }
                }
            }
        }
    }
}
