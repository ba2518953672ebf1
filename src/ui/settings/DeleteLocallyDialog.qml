import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// Deleting the local data of this device: what it does, the date of the service's backup (or
// the warning that there is none, or that the service could not be asked), and Remove, which
// deletes only on a long press and then ends the program.
DialogContainer {
    id: dialog
    required property BackupDateConnector backup
    required property LocalDeletionConnector deletion

    objectName: "deleteLocallyDialog"
    mainLabel: Texts.removeButton
    mainColor: "#DE3C5A"
    processing: backup.isLoading || deletion.deleting
    mainHandler: () => dialog.deletion.holdToDelete()
    mainLongPressHandler: () => dialog.deletion.deleteAll()
    backLabel: Texts.cancelButton
    backHandler: backup.isLoading ? null : () => dialog.done(null)

    Column {
        width: parent.width
        spacing: 12
        BodyText {
            x: 25
            width: parent.width - 50
            text: Texts.deleteLocallyIntent
            style: Theme.textTheme.headlineSmall
        }
        AdaptiveLoadIndicator {
            objectName: "deleteLocallyLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: dialog.backup.isLoading
        }
        BodyText {
            x: 25
            width: parent.width - 50
            text: Texts.deleteLocallyExplanation
        }
        BodyText {
            objectName: "deleteLocallyNoBackup"
            x: 25
            width: parent.width - 50
            visible: !dialog.backup.isLoading && !dialog.backup.hasBackup
            text: dialog.backup.hasError ? Texts.noConnection : Texts.noBackupData
            style: dialog.backup.hasError ? Theme.primaryTextTheme.titleMedium
                                          : Theme.primaryTextTheme.bodyLarge
            color: dialog.backup.hasError ? "#DE3C5A" : style.color
        }
        BodyText {
            objectName: "deleteLocallyWarning"
            x: 25
            width: parent.width - 50
            visible: !dialog.backup.isLoading && !dialog.backup.hasBackup
            text: Texts.deleteLocallyWarnNoBackup
            style: Theme.primaryTextTheme.titleMedium
        }
        TextWithColoredSelectionForLocale {
            objectName: "deleteLocallyDate"
            x: 25
            width: parent.width - 50
            visible: !dialog.backup.isLoading && dialog.backup.hasBackup
            message: date => Texts.lastBackupFound(date)
            alias: dialog.backup.dateText
            highlightColor: "#E3A062"
            highlightWeight: Font.DemiBold
        }
        BodyText {
            objectName: "deleteLocallyReminder"
            x: 25
            width: parent.width - 50
            visible: !dialog.backup.isLoading && dialog.backup.hasBackup
            text: Texts.backupPasswordInfo2 + "\n" + Texts.backupPasswordInfo3
        }
        BodyText {
            x: 25
            width: parent.width - 50
            text: Texts.deleteLocallyWillCloseAfter
        }
    }
}
