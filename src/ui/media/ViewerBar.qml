import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The viewer's bar over the page: the back arrow, the title and the buttons the connector shows
// (share, rotate, save, download again, more), white on a shade.
Rectangle {
    id: bar
    required property MediaViewerConnector connector
    signal actionTriggered(string key, Item button)

    readonly property var icons: ({
        share: "share_24",
        rotate: "rotate_right_24",
        save: "download_24",
        downloadAgain: "arrow_down_rounded_24",
        more: "points_vertical_24"
    })

    objectName: "viewerBar"
    height: 56
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
    }

    Item {
        id: back
        objectName: "viewerBack"
        x: 8
        width: 40
        height: 40
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            anchors.centerIn: parent
            name: "arrow_left_24"
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.connector.close()
        }
    }
    Text {
        objectName: "viewerTitle"
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.right: actionRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.connector.title
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        color: "white"
        font: Theme.textTheme.titleMedium.font
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Repeater {
            model: bar.connector.actions
            delegate: Item {
                id: action
                required property string modelData
                objectName: "viewerAction_" + modelData
                width: 40
                height: 40
                Icon {
                    anchors.centerIn: parent
                    name: bar.icons[action.modelData] || ""
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.actionTriggered(action.modelData, action)
                }
            }
        }
    }
}
