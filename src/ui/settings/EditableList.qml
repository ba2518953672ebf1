import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The page of a LIST item: at most 3 short messages. "Add message" while there is room; the
// default message while there is none; one row per message. A tap edits a row (again: stops),
// the check button stores the trimmed text, a long press copies, a secondary click deletes.
Column {
    id: page
    required property SettingsListConnector list

    objectName: "editableList"

    component Entry: RowBox {
        id: entry
        required property SettingsListConnector list
        property int position: 0
        property string text
        property string trailing
        property color textColor: Theme.textTheme.bodyMedium.color
        property bool deletable: false
        readonly property bool isEditing: entry.list.editing && entry.list.editingPosition === position

        width: parent ? parent.width : 0
        activeFocusOnTab: visible && !isEditing
        Keys.onReturnPressed: entry.list.toggleEditing(entry.position)
        Keys.onEnterPressed: entry.list.toggleEditing(entry.position)
        Keys.onSpacePressed: entry.list.toggleEditing(entry.position)
        Keys.onDeletePressed: if (entry.deletable) entry.list.deleteEntry(entry.position)
        FocusRing {
            target: entry
            gap: 0
        }
        Text {
            objectName: "entryText"
            visible: !entry.isEditing
            anchors.left: parent.left
            anchors.right: trailingText.left
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            font: Theme.textTheme.bodyMedium.font
            color: entry.textColor
            text: entry.text
        }
        Text {
            id: trailingText
            visible: !entry.isEditing && entry.trailing.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            font: Theme.textTheme.bodyMedium.font
            color: Theme.textTheme.bodyMedium.color
            text: entry.trailing
        }
        MouseArea {
            anchors.fill: parent
            enabled: !entry.isEditing
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton) {
                    if (entry.deletable)
                        entry.list.deleteEntry(entry.position)
                    return
                }
                entry.list.toggleEditing(entry.position)
            }
            onPressAndHold: if (entry.position !== -1) entry.list.copyText(entry.text)
        }
        TextInput {
            id: field
            objectName: "entryField"
            visible: entry.isEditing
            anchors.left: parent.left
            anchors.right: commit.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            maximumLength: 50
            clip: true
            font: Theme.textTheme.bodyMedium.font
            color: Theme.textTheme.bodyMedium.color
            selectionColor: Theme.selectionBackground
            onVisibleChanged: if (visible) {
                text = entry.list.editText
                forceActiveFocus()
            }
            Keys.onReturnPressed: entry.list.commitEditing(text)
            Keys.onEnterPressed: entry.list.commitEditing(text)
            Keys.onEscapePressed: entry.list.stopEditing()
        }
        Rectangle {
            id: commit
            objectName: "entryCommit"
            visible: entry.isEditing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 16
            color: Theme.buttonBackground
            Icon {
                anchors.centerIn: parent
                name: "check_20"
                color: Theme.buttonText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: entry.list.commitEditing(field.text)
            }
        }
    }

    Entry {
        objectName: "addEntry"
        list: page.list
        visible: page.list.canAddEntry
        position: -1
        isFirst: true
        isLast: false
        text: Texts.addMessage
        textColor: Theme.primaryColor
    }
    Entry {
        objectName: "defaultEntry"
        list: page.list
        visible: page.list.entries.length === 0
        position: -2
        isFirst: false
        isLast: true
        text: Texts.busyMessageText
        trailing: Texts.defaultValue
    }
    Repeater {
        model: page.list.entries
        delegate: Entry {
            required property int index
            list: page.list
            required property string modelData
            objectName: "entry_" + index
            position: index
            isFirst: !page.list.canAddEntry && index === 0
            isLast: index === page.list.entries.length - 1
            text: modelData
            deletable: true
        }
    }
}
