import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// "Add contact": the id field and Invite, or Go to profile once the id is known.
DialogContainer {
    id: dialog
    required property AddContactDialogState dialogState

    objectName: "addContactDialog"
    title: Texts.addContactTitle
    mainLabel: dialogState.nextLabel
    processing: dialogState.processing || !dialogState.canPress
    mainHandler: () => dialog.dialogState.next()

    Connections {
        target: dialog.dialogState
        function onCloseRequested() {
            dialog.done(true)
        }
    }
    Column {
        x: 10
        width: parent.width - 20
        spacing: 10
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.restoreIdHint
            font: Theme.primaryTextTheme.titleMedium.font
            color: Theme.primaryTextTheme.titleMedium.color
        }
        Rectangle {
            x: 24
            width: parent.width - 48
            height: 48
            color: Theme.colorScheme.primaryContainer.a > 0 ? Theme.colorScheme.primaryContainer
                                                            : Theme.primaryColor
            DialogTextField {
                objectName: "addContactField"
                anchors.fill: parent
                hint: Texts.addContactHint
                accept: text => text.slice(0, dialog.dialogState.maxLength)
                onTextChanged: dialog.dialogState.text = text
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
