import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The top of a profile: the picture (the initials while there is none) with its menu, the name
// with its editing row, the status line and the buttons under it.
Column {
    id: headerView
    required property ProfileHeaderState header
    property string info
    // Entries { command, icon }.
    property var bottomButtons: []
    property var bottomButtonHandler: null
    property real windowHeight: 600
    // The own profile draws its carousel in place of the picture.
    property bool showsAvatar: true

    objectName: "profileHeader"
    width: parent ? parent.width : 0
    spacing: 0

    ContextMenu {
        id: avatarMenu
        objectName: "avatarMenu"
        visible: headerView.showsAvatar
        anchors.horizontalCenter: parent.horizontalCenter
        entryBuilder: () => headerView.header.menuEnabled
                            ? [headerView.header.avatarCommands.map(c => ({
                                  key: c.command,
                                  icon: c.icon,
                                  title: c.title,
                                  onTap: () => headerView.header.runCommand(c.command)
                              }))]
                            : []
        beforeOpen: () => headerView.header.menuEnabled
                          && headerView.header.avatarCommands.length > 0
        keyboardOpens: headerView.header.menuEnabled
        Item {
            width: headerView.header.avatarExpanded ? headerView.width : 125
            height: (headerView.header.avatarExpanded ? headerView.windowHeight / 2 : 125) + 20
            Behavior on height { NumberAnimation { duration: 150 } }
            ChamferImage {
                objectName: "headerAvatarImage"
                visible: headerView.header.hasAvatar
                y: headerView.header.avatarExpanded ? 0 : 10
                width: parent.width
                height: parent.height - 20
                bytes: headerView.header.avatar
                topLeftRadius: headerView.header.avatarExpanded ? 0 : 75
                topRightRadius: headerView.header.avatarExpanded ? 0 : 75
                bottomRightRadius: headerView.header.avatarExpanded ? 0 : 75
                bottomLeftRadius: 0
            }
            CustomAvatar {
                objectName: "headerAvatarPlaceholder"
                visible: !headerView.header.hasAvatar
                y: 10
                size: 125
                initials: headerView.header.initials
                hideStatus: true
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onClicked: headerView.header.tapAvatar()
            }
        }
    }

    Item {
        objectName: "nameRow"
        width: parent.width
        height: Math.max(44, nameColumn.implicitHeight) + 10
        Column {
            id: nameColumn
            visible: !headerView.header.aliasEditing
            x: 10
            width: parent.width - 20
            // The shown name in the screen report, percent-encoded into one word.
            Item {
                objectName: "headerAliasText_" + encodeURIComponent(headerView.header.alias)
                width: 1
                height: 1
            }
            Text {
                objectName: "headerAlias"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: headerView.header.alias
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.primaryTextTheme.titleLarge.font
                color: Theme.primaryTextTheme.titleLarge.color
                MouseArea {
                    anchors.fill: parent
                    enabled: headerView.header.editable
                    onClicked: headerView.header.toggleAliasEditing(true)
                }
            }
            Text {
                objectName: "headerInfo"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: headerView.info
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
        }
        Item {
            visible: headerView.header.aliasEditing
            x: 10
            width: parent.width - 20
            height: 44
            Item {
                objectName: "aliasField_" + encodeURIComponent(aliasInput.text)
                width: 1
                height: 1
            }
            TextInput {
                id: aliasInput
                objectName: "aliasInput"
                anchors.left: parent.left
                anchors.leftMargin: 34
                anchors.right: check.left
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: TextInput.AlignHCenter
                text: headerView.header.fieldText
                maximumLength: headerView.header.maxAliasLength
                font: Theme.primaryTextTheme.titleLarge.font
                color: Theme.primaryTextTheme.titleLarge.color
                selectByMouse: true
                clip: true
                onTextEdited: headerView.header.setFieldText(text)
                onVisibleChanged: if (visible) forceActiveFocus()
            }
            Rectangle {
                anchors.left: aliasInput.left
                anchors.right: aliasInput.right
                anchors.top: aliasInput.bottom
                height: 1
                color: Theme.fieldBorderFocused
            }
            ToolbarButton {
                id: check
                objectName: "aliasCheck"
                keyboard: true
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                asset: "check_24"
                circle: true
                contentInset: 5
                tapHandler: () => headerView.header.toggleAliasEditing(false)
            }
        }
    }

    Row {
        objectName: "headerButtons"
        visible: headerView.bottomButtons.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        bottomPadding: 10
        spacing: 30
        Repeater {
            model: headerView.bottomButtons
            delegate: ToolbarButton {
                required property var modelData
                objectName: "headerButton_" + modelData.command
                keyboard: true
                asset: modelData.icon
                size: 40
                leftMargin: 0
                rightMargin: 0
                tapHandler: () => {
                    if (headerView.bottomButtonHandler)
                        headerView.bottomButtonHandler(modelData.command)
                }
            }
        }
    }
}
