import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// Deleting the service's backup: its date, asked for when the dialog opens, and the question.
// The button deletes only once a backup is known; a failed lookup says so and offers a retry.
DialogContainer {
    id: dialog
    required property BackupDateConnector backup

    objectName: "deleteBackupDialog"
    mainLabel: Texts.next
    mainColor: backup.canDelete ? "transparent" : Theme.buttonDisabledBackground
    mainHandler: () => {
        if (dialog.backup.deleteBackup())
            dialog.done(null)
    }

    Column {
        width: parent.width
        spacing: 10
        AdaptiveLoadIndicator {
            objectName: "deleteBackupDialogLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: dialog.backup.isLoading
        }
        BodyText {
            objectName: "deleteBackupDialogNone"
            x: 25
            width: parent.width - 50
            visible: !dialog.backup.isLoading && !dialog.backup.hasBackup
            text: dialog.backup.hasError ? Texts.noConnection : Texts.noBackupData
            color: dialog.backup.hasError ? Theme.colorScheme.error : style.color
        }
        LinkButton {
            objectName: "deleteBackupDialogRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: dialog.backup.hasError && !dialog.backup.isLoading
            text: Texts.retryButton
            pressHandler: () => dialog.backup.retry()
        }
        TextWithColoredSelectionForLocale {
            objectName: "deleteBackupDialogDate"
            x: 25
            width: parent.width - 50
            visible: dialog.backup.canDelete
            message: date => Texts.lastBackupFound(date)
            alias: dialog.backup.dateText
            highlightWeight: Font.DemiBold
        }
        BodyText {
            objectName: "deleteBackupDialogQuestion"
            x: 25
            width: parent.width - 50
            visible: dialog.backup.canDelete
            text: Texts.deleteBackupQuestion
        }
    }
}
