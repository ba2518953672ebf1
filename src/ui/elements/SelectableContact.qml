import QtQuick
import Vantrelux.Elements

// The row of a contact picker: the avatar (40), the alias with the role, the invitation line,
// the status line or the member count; on the primary colour at 20 % when selected, dimmed and
// deaf to taps when disabled. A tap reports where the pointer was lifted.
Item {
    id: row
    required property SelectableContactState rowState
    readonly property textStyle subtextStyle: Theme.textTheme.titleSmall

    objectName: "selectableContact"
    implicitWidth: 320
    implicitHeight: Math.max(50, lines.implicitHeight + 10)
    opacity: ContactRows.enabledOpacity(rowState.enabled)
    Behavior on opacity {
        NumberAnimation { duration: ContactRows.opacityAnimationMs() }
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        color: Theme.index >= 0 ? ContactRows.primaryBackgroundColor(row.rowState.selected)
                                : "transparent"
    }
    ContactAvatar {
        id: avatar
        x: 10
        y: 5
        avatarState: row.rowState.avatar
    }
    Column {
        id: lines
        anchors.left: avatar.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 5
        spacing: 10 / 3

        Row {
            width: parent.width
            spacing: 6
            Text {
                objectName: "rowTitle"
                width: Math.min(implicitWidth, parent.width - (role.visible ? role.width + 6 : 0))
                text: row.rowState.alias
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: row.rowState.enabled ? Theme.primaryTextTheme.bodyLarge.font
                                        : Theme.primaryTextTheme.bodyMedium.font
                color: Theme.primaryTextTheme.bodyLarge.color
            }
            Text {
                id: role
                objectName: "rowRole"
                visible: row.rowState.showsRole && text.length > 0
                text: row.rowState.roleText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: row.subtextStyle.font
                color: row.subtextStyle.color
            }
        }
        Text {
            objectName: "rowInvite"
            width: parent.width
            visible: text.length > 0
            text: row.rowState.inviteText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: row.subtextStyle.font
            color: row.subtextStyle.color
        }
        Text {
            objectName: "rowStatus"
            width: parent.width
            visible: text.length > 0
            text: row.rowState.statusText.length > 0 ? row.rowState.statusText : row.rowState.membersText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: row.subtextStyle.font
            color: row.subtextStyle.color
        }
    }
    TapHandler {
        enabled: row.rowState.enabled
        onTapped: eventPoint => row.rowState.tap(eventPoint.position)
    }
}
