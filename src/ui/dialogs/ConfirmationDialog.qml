import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// A question with a confirm button ("Remove" unless the caller names another) and Cancel. The
// caller's work runs on confirm; the dialog closes when it calls back.
VxDialog {
    id: dialog
    required property ConfirmationDialogState confirmationState

    // The dialog route hands the state in once the view is made: bindings may run before.
    objectName: "confirmationDialog"
    dialogState: confirmationState

    DialogText {
        objectName: "confirmationTitle"
        text: dialog.confirmationState?.title ?? ""
        style: Theme.primaryTextTheme.titleLarge
        maxLines: dialog.confirmationState?.maxLines ?? 3
    }
    DialogText {
        objectName: "confirmationSubTitle"
        visible: (dialog.confirmationState?.subTitle ?? "").length > 0
        text: dialog.confirmationState?.subTitle ?? ""
        style: Theme.textTheme.bodyLarge
        maxLines: dialog.confirmationState?.maxLines ?? 3
    }
    buttons: [
        ColoredButton {
            objectName: "confirmButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: dialog.confirmationState?.confirmText ?? ""
            pressHandler: () => dialog.confirmationState.confirm()
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton
            pressHandler: () => dialog.cancel()
        }
    ]
}
