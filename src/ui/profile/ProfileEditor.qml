import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The editor of the own name and avatar: the name field, the avatar with its gallery and trash
// (or restore) buttons, and the pill that copies the own id. Sent when the page is left.
Rectangle {
    id: screen
    required property ProfileEditorConnector connector
    readonly property ProfileEditorState editor: connector.editor
    readonly property real fieldWidth: Math.max(width * 0.8, 515 / 1.1) - 50

    objectName: "profileEditor"
    color: Theme.scaffoldBackground

    Column {
        visible: screen.editor.ready
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56 + screen.height * 0.045
        spacing: 0

        Item {
            width: screen.fieldWidth
            height: 50
            anchors.horizontalCenter: parent.horizontalCenter
            TextInput {
                id: aliasField
                objectName: "aliasField"
                anchors.fill: parent
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                text: screen.editor.fieldText
                maximumLength: screen.editor.maxAliasLength
                font: Theme.primaryTextTheme.titleLarge.font
                color: Theme.primaryTextTheme.titleLarge.color
                selectByMouse: true
                clip: true
                onTextEdited: screen.editor.setFieldText(text)
            }
            Text {
                visible: aliasField.text.length === 0
                anchors.centerIn: parent
                text: Texts.enterNicknameHint
                textFormat: Text.PlainText
                font: Theme.primaryTextTheme.titleLarge.font
                color: Theme.textTheme.bodySmall.color
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: aliasField.activeFocus ? Theme.fieldBorderFocused : Theme.divider
            }
        }
        Item { width: 1; height: 20 }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 185
            height: 185
            ChamferImage {
                objectName: "editorAvatar"
                visible: screen.editor.hasAvatar
                anchors.fill: parent
                bytes: screen.editor.avatar
                topLeftRadius: 92
                topRightRadius: 92
                bottomRightRadius: 92
                bottomLeftRadius: 0
                TapHandler { onTapped: screen.editor.openAvatar() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            CustomAvatar {
                objectName: "editorAvatarPlaceholder"
                visible: !screen.editor.hasAvatar
                size: 185
                initials: screen.editor.initials
                backgroundColor: screen.editor.color
                hideStatus: true
            }
        }
        Item { width: 1; height: 15 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 60
            ToolbarButton {
                objectName: "galleryButton"
                keyboard: true
                asset: "image_24"
                circle: true
                size: 48
                tapHandler: () => screen.editor.pickAvatar()
            }
            ToolbarButton {
                objectName: screen.editor.hasAvatar ? "trashButton" : "restoreButton"
                keyboard: true
                asset: screen.editor.hasAvatar ? "trash_24" : "restore_24"
                circle: true
                size: 48
                tapHandler: () => screen.editor.hasAvatar ? screen.editor.removeAvatar()
                                                          : screen.editor.restoreAvatar()
            }
        }
        Item { width: 1; height: 40 }
        Rectangle {
            objectName: "idPill"
            anchors.horizontalCenter: parent.horizontalCenter
            width: pill.implicitWidth + 32
            height: 44
            radius: 32
            color: Theme.colorScheme.surface
            Row {
                id: pill
                anchors.centerIn: parent
                Text {
                    text: Texts.vantreluxIdLabel + " " + screen.editor.visualId + " "
                    textFormat: Text.PlainText
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: "copy_20"
                    color: Theme.primaryColor
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: screen.editor.copyId()
            }
        }
    }

    Appbar {
        objectName: "profileAppbar"
        titleText: Texts.myProfileEditorBackButton
        leadingHandler: () => screen.connector.close()
    }
}
