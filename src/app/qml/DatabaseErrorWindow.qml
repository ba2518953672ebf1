import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

// Stands in for the main window when the local database cannot be opened.
Window {
    id: root
    required property string heading
    required property string details
    required property string location

    title: "Vantrelux"
    visible: true
    width: 560
    height: 360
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
        Item {
            Layout.fillHeight: true
        }
        Button {
            objectName: "quitButton"
            Layout.alignment: Qt.AlignRight
            text: "Quit"
            onClicked: Qt.quit()
        }
    }
}
