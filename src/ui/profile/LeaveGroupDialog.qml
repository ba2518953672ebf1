import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// Leave the group keeping its history, or leave it and clear the history.
VxDialog {
    id: dialog
    required property LeaveGroupDialogState leaveState

    objectName: "leaveGroupDialog"
    dialogState: leaveState

    DialogText {
        text: Texts.leaveOrClearHistory
        style: Theme.primaryTextTheme.titleLarge
        maxLines: 5
    }
    buttons: [
        ColoredButton {
            objectName: "leaveButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.leaveButton
            pressHandler: () => dialog.leaveState.leave()
        },
        ColoredNonAccentButton {
            objectName: "leaveAndClearButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.leaveAndClear
            pressHandler: () => dialog.leaveState.leaveAndClear()
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton.toUpperCase()
            pressHandler: () => dialog.cancel()
        }
    ]
}
