import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The persons who may join the group: tick them, "Add" invites them.
VxDialog {
    id: dialog
    required property MemberPickerState pickerState

    objectName: "memberPickerDialog"
    dialogState: pickerState

    DialogText {
        text: Texts.groupChatInviteToChatButton
        style: Theme.primaryTextTheme.titleLarge
    }
    ListView {
        objectName: "memberCandidates"
        width: 360
        height: Math.min(contentHeight, 320)
        clip: true
        model: dialog.pickerState.candidates
        delegate: Item {
            id: candidate
            required property string serverId
            required property string alias
            required property string initials
            required property color avatarColor
            required property var avatar
            required property bool hasAvatar
            required property bool selected
            objectName: "candidate_" + serverId
            width: ListView.view.width
            height: 52
            CustomAvatar {
                id: picture
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                size: 40
                imageBytes: candidate.hasAvatar ? candidate.avatar : undefined
                initials: candidate.initials
                backgroundColor: candidate.avatarColor
                hideStatus: true
            }
            Text {
                anchors.left: picture.right
                anchors.leftMargin: 12
                anchors.right: mark.left
                anchors.verticalCenter: parent.verticalCenter
                text: candidate.alias
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.titleMedium.font
                color: Theme.textTheme.titleMedium.color
            }
            CustomCheckBox {
                id: mark
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                value: candidate.selected
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.pickerState.toggle(candidate.serverId)
            }
        }
    }
    buttons: [
        ColoredButton {
            objectName: "addMembersButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.addButton
            pressHandler: dialog.pickerState.selectedCount > 0 ? () => dialog.pickerState.add()
                                                               : null
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton.toUpperCase()
            pressHandler: () => dialog.cancel()
        }
    ]
}
