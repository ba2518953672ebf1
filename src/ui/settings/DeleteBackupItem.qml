import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The row "backupDelete": the date of the service's backup, asked for when the row is made. It
// opens the deletion only while a backup is known; a failed lookup says so and offers a retry.
Item {
    id: item
    required property SettingsListConnector list
    required property string key
    required property string label
    readonly property BackupDateConnector backup: list.makeBackupRow(item)

    objectName: "deleteBackupItem"
    implicitHeight: Math.max(25, title.implicitHeight)

    Text {
        id: title
        objectName: "deleteBackupTitle"
        anchors.left: parent.left
        anchors.right: side.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        maximumLineCount: 2
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font: Theme.textTheme.bodyMedium.font
        color: item.backup.canDelete ? Theme.colorScheme.error : Theme.textTheme.bodyMedium.color
        text: item.backup.isLoading || item.backup.hasBackup ? item.label : Texts.noBackupData
    }
    Item {
        id: side
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(indicator.visible ? indicator.width : 0,
                        date.visible ? date.implicitWidth : 0,
                        retry.visible ? retry.implicitWidth : 0)
        height: 25
        AdaptiveLoadIndicator {
            id: indicator
            objectName: "deleteBackupLoading"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.backup.isLoading
        }
        Text {
            id: date
            objectName: "deleteBackupDate"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.backup.canDelete
            text: item.backup.dateText
            font: Theme.textTheme.bodySmall.font
            color: Theme.textTheme.bodySmall.color
        }
        LinkButton {
            id: retry
            objectName: "deleteBackupRetry"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.backup.hasError && !item.backup.isLoading
            text: Texts.noConnection + " · " + Texts.retryButton
            pressHandler: () => item.backup.retry()
        }
    }
    MouseArea {
        objectName: "deleteBackupArea"
        anchors.left: parent.left
        anchors.right: side.left
        height: parent.height
        enabled: item.backup.canDelete
        cursorShape: Qt.PointingHandCursor
        activeFocusOnTab: enabled
        Keys.onReturnPressed: item.list.changeItem(item.key, true)
        Keys.onEnterPressed: item.list.changeItem(item.key, true)
        Keys.onSpacePressed: item.list.changeItem(item.key, true)
        onClicked: item.list.changeItem(item.key, true)
        FocusRing {}
    }
}
