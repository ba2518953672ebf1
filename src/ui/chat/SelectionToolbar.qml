import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// Above the list while several messages are selected: the count in a chip that ends the
// selection, and at the end one round button per action of the selection.
Rectangle {
    id: bar
    required property MessageSelection selection

    objectName: "selectionToolbar"
    height: 40
    color: Theme.colorScheme.surface

    CancelSelection {
        objectName: "cancelSelection"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: String(bar.selection.count)
        onTapped: bar.selection.cancel()
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: bar.selection.toolbarEntries
            delegate: ToolbarButton {
                required property var modelData
                objectName: "selectionAction" + modelData.action
                circle: true
                size: 48
                asset: modelData.icon
                tooltip: modelData.title
                tapHandler: () => bar.selection.run(modelData.action)
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.disabled
    }
}
