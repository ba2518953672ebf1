import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vantrelux.App

// Stands in for the main window when the local database cannot be opened.
Window {
    id: root
    required property string heading
    required property string details
    required property string location
    // Whether the files can be put aside for a new start, and what starts it.
    property bool canStartAnew: false
    property StartupSequence startup: null

    title: "Vantrelux"
    visible: true
    width: 560
    height: 400
    minimumWidth: 400
    minimumHeight: 260
    color: palette.window

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Label {
            objectName: "errorHeading"
            Layout.fillWidth: true
            text: root.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            objectName: "errorDetails"
            Layout.fillWidth: true
            text: root.details
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        TextEdit {
            // Selectable, so the path can be copied.
            objectName: "errorLocation"
            Layout.fillWidth: true
            text: root.location
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: palette.windowText
        }
        Label {
            objectName: "startAnewNote"
            Layout.fillWidth: true
            visible: root.canStartAnew
            text: "Restoring a backup or registering anew keeps the database files aside, "
                  + "their names ending in \".bak\", and starts with new ones."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            Button {
                objectName: "restoreButton"
                visible: root.canStartAnew
                text: "Restore from a backup"
                onClicked: root.startup.restoreFromBackup()
            }
            Button {
                objectName: "registerButton"
                visible: root.canStartAnew
                text: "Register anew"
                onClicked: root.startup.registerAnew()
            }
            Button {
                objectName: "quitButton"
                text: "Quit"
                onClicked: Qt.quit()
            }
        }
    }
}
