import QtQuick
import Vantrelux.Elements

// A box and its label in a centred row; a tap anywhere on it asks the owner to flip `value`.
Item {
    id: box
    property bool value: false
    property string label
    signal tapped

    objectName: "customCheckBox"
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 20

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        RoundedBox {
            objectName: "checkBoxBox"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 4
            color: Theme.colorScheme.surface
            borderWidth: 1.5
            borderColor: Theme.icon
            Icon {
                objectName: "checkMark"
                anchors.centerIn: parent
                visible: box.value
                name: "check_20"
                color: Theme.primaryColor
            }
        }
        Text {
            objectName: "checkBoxLabel"
            anchors.verticalCenter: parent.verticalCenter
            // Measured against the parent: the box and its space take 30.
            width: Math.min(implicitWidth, Math.max(0, (box.parent ? box.parent.width : 300) - 30))
            text: box.label
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: box.tapped()
    }
}
