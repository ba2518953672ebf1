import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// Rejecting a person's invitation: block the sender, or only reject.
VxDialog {
    id: dialog
    required property BlockInviteDialogState blockState

    objectName: "blockInviteDialog"
    dialogState: blockState

    DialogText {
        text: dialog.blockState?.title ?? ""
        style: Theme.primaryTextTheme.titleLarge
    }
    DialogText {
        text: dialog.blockState?.text ?? ""
        style: Theme.textTheme.bodyLarge
        maxLines: 4
    }
    buttons: [
        ColoredButton {
            objectName: "blockButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.blackListBlock
            pressHandler: () => dialog.blockState.block()
        },
        ColoredNonAccentButton {
            objectName: "rejectButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.rejectInviteButton
            pressHandler: () => dialog.blockState.reject()
        }
    ]
}
