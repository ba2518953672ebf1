import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// Block the person, or remove the contact with its history.
VxDialog {
    id: dialog
    required property BlockUserDialogState blockState

    objectName: "blockUserDialog"
    dialogState: blockState

    DialogText {
        text: Texts.blockOrRemove
        style: Theme.primaryTextTheme.titleLarge
        maxLines: 5
    }
    DialogText {
        text: Texts.blockOrRemoveSubTitle
        style: Theme.primaryTextTheme.bodyLarge
    }
    buttons: [
        ColoredButton {
            objectName: "blockButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.blackListBlock
            pressHandler: () => dialog.blockState.block()
        },
        ColoredNonAccentButton {
            objectName: "removeButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.removeButton
            pressHandler: () => dialog.blockState.remove()
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton.toUpperCase()
            pressHandler: () => dialog.cancel()
        }
    ]
}
