import QtQuick
import QtQuick.Controls
import Vantrelux.Elements
import Vantrelux.Dialogs

// The modal sheet of number wheels: Cancel and Accept in the header, one wheel per column of the
// picker. The picker takes the moves and the choice; the sheet only closes itself after them.
Rectangle {
    id: sheet
    required property WheelPicker picker
    signal done(var result)

    objectName: "wheelPickerSheet"
    color: Theme.dialogBackground
    radius: Theme.dialogRadius
    implicitWidth: 460
    implicitHeight: header.height + wheels.height + 20

    Item {
        id: header
        width: parent.width
        height: 44
        LinkButton {
            objectName: "wheelPickerCancel"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 10
            text: Texts.cancelButton
            pressHandler: () => {
                sheet.picker.cancel()
                sheet.done(null)
            }
        }
        LinkButton {
            objectName: "wheelPickerAccept"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: 10
            text: Texts.acceptButton
            pressHandler: () => {
                sheet.picker.accept()
                sheet.done(true)
            }
        }
    }
    Row {
        id: wheels
        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 180
        spacing: 20
        Repeater {
            model: sheet.picker.columnCount
            delegate: Tumbler {
                id: wheel
                required property int index
                property bool ready: false
                objectName: "wheel" + index
                width: 120
                height: wheels.height
                visibleItemCount: 5
                wrap: false
                model: sheet.picker.count(index)
                delegate: Text {
                    required property int index
                    text: sheet.picker.label(wheel.index, index)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Theme.textTheme.titleMedium.font
                    color: Theme.textTheme.titleMedium.color
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
                }
                Component.onCompleted: {
                    currentIndex = sheet.picker.currentIndex(index)
                    ready = true
                }
                onCurrentIndexChanged: if (ready) sheet.picker.select(index, currentIndex)
            }
        }
    }
}
