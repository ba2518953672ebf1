import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The microphone and the speakers calls use: each row's button names the chosen device and opens
// the menu of the devices of its kind.
Rectangle {
    id: panel
    required property AudioDevicesModel model
    signal done(var result)

    objectName: "audioDevices"
    width: 420
    height: column.implicitHeight
    radius: Theme.dialogRadius
    color: Theme.dialogBackground

    component DeviceRow: Item {
        id: row
        property string label
        property string name
        property var labels: []
        signal chosen(int index)
        width: parent ? parent.width : 0
        height: Math.max(45, button.height + 10)
        Text {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            textFormat: Text.PlainText
        }
        LinkButton {
            id: button
            objectName: "deviceButton_" + row.label
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            pressHandler: () => menu.popup()
        }
        Menu {
            id: menu
            width: 300
            Repeater {
                model: row.labels
                delegate: MenuItem {
                    required property int index
                    required property string modelData
                    text: modelData
                    onTriggered: row.chosen(index)
                }
            }
        }
    }

    Column {
        id: column
        width: parent.width
        Appbar {
            titleText: Texts.mediaDevices
            leadingHandler: () => panel.done(null)
            decoration: Component {
                Item {}
            }
        }
        DeviceRow {
            label: Texts.audioInput
            name: panel.model.inputName
            labels: panel.model.inputLabels
            onChosen: index => panel.model.chooseInput(index)
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }
        DeviceRow {
            label: Texts.audioOutput
            name: panel.model.outputName
            labels: panel.model.outputLabels
            onChosen: index => panel.model.chooseOutput(index)
        }
        Item {
            width: 1
            height: 10
        }
    }
}
