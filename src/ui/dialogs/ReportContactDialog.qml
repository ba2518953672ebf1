import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// "Report chat": the reason (at most 50 characters); Report shows while it is not blank and
// takes no press while a report is being sent; Cancel closes the dialog.
VxDialog {
    id: dialog
    required property ReportContactDialogState reportState

    // The dialog route hands the state in once the view is made: bindings may run before.
    objectName: "reportContactDialog"
    dialogState: reportState

    DialogText {
        objectName: "reportTitle"
        text: Texts.reportDialogTitle
        style: Theme.primaryTextTheme.titleLarge
    }
    DialogTextField {
        objectName: "reportReason"
        hint: Texts.reportDialogReason
        text: dialog.reportState?.text ?? ""
        accept: typed => {
            dialog.reportState.text = typed
            return dialog.reportState.text
        }
    }
    buttons: [
        ColoredButton {
            objectName: "reportButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            visible: dialog.reportState?.reportShown ?? false
            // No text while sending: the busy look, which takes no press.
            text: dialog.reportState?.processing ? "" : Texts.report
            pressHandler: () => dialog.reportState.report()
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton
            pressHandler: () => dialog.cancel()
        }
    ]
}
