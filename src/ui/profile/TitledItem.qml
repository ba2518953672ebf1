import QtQuick
import Vantrelux.Elements

// A titled row: the title over the text; copyable rows show the copy mark and copy on a tap;
// each action is a round icon button at the right end.
Item {
    id: item
    property string title
    property string text
    property bool isCopyable: false
    // Entries { icon, onTap }.
    property var actions: []
    property var tapHandler: null

    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 10

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (item.tapHandler) item.tapHandler()
    }
    Column {
        id: column
        y: 5
        width: parent.width - actionRow.width
        Text {
            objectName: "titledItemTitle"
            text: item.title
            textFormat: Text.PlainText
            font: Theme.textTheme.bodySmall.font
            color: Theme.textTheme.bodySmall.color
        }
        Row {
            spacing: 4
            Text {
                objectName: "titledItemText"
                width: Math.min(implicitWidth, column.width - 20)
                text: item.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
            }
            Icon {
                visible: item.isCopyable
                anchors.verticalCenter: parent.verticalCenter
                name: "copy_16"
            }
        }
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: item.actions
            delegate: ToolbarButton {
                required property var modelData
                objectName: "titledAction_" + modelData.icon
                keyboard: true
                asset: modelData.icon
                circle: true
                size: 32
                leftMargin: 10
                rightMargin: 0
                contentInset: 4
                iconColor: Theme.primaryColor
                tapHandler: modelData.onTap
            }
        }
    }
}
