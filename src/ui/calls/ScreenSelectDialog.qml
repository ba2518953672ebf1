import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The chooser of what to share: the screens (two per row) or the windows (three per row) as live
// thumbnails; "Share" ends with the one clicked last, "Cancel" and the close icon with none.
Rectangle {
    id: dialog
    required property ScreenSelectDialogModel model
    property int tab: 0
    signal done(var result)

    objectName: "screenSelectDialog"
    // The dialog's box takes these, up to its share of the window.
    implicitWidth: 640
    implicitHeight: 560
    radius: 8
    color: "white"

    Connections {
        target: dialog.model
        function onClosed() {
            dialog.done(null)
        }
    }
    Text {
        x: 20
        y: 16
        text: "Choose what to share"
        font.pixelSize: 16
        color: "black"
        textFormat: Text.PlainText
    }
    Icon {
        objectName: "screenSelectClose"
        x: parent.width - width - 16
        y: 16
        name: "cross_24"
        color: "black"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: dialog.model.cancel()
        }
    }
    Row {
        id: tabs
        x: 20
        y: 52
        width: parent.width - 40
        Repeater {
            model: ["Entire Screen", "Window"]
            delegate: Rectangle {
                id: tabItem
                required property int index
                required property string modelData
                objectName: "screenSelectTab" + index
                width: tabs.width / 2
                height: 24
                color: dialog.tab === tabItem.index ? "#E8EEF9" : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: tabItem.modelData
                    font.pixelSize: 13
                    font.bold: dialog.tab === tabItem.index
                    color: "black"
                    textFormat: Text.PlainText
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    color: dialog.tab === tabItem.index ? Theme.primaryColor : "#DDDDDD"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        dialog.tab = tabItem.index
                        dialog.model.selectTab(tabItem.index)
                    }
                }
            }
        }
    }
    GridView {
        id: grid
        objectName: "screenSelectGrid"
        x: 20
        y: tabs.y + 24 + 12
        width: parent.width - 40
        height: parent.height - y - 64
        clip: true
        readonly property int columns: dialog.model.sourceType === 0 ? 2 : 3
        cellWidth: width / columns
        cellHeight: cellWidth * 9 / 16 + 28
        model: dialog.model.sources
        delegate: Item {
            id: cell
            required property var modelData
            readonly property bool selected: modelData.id === dialog.model.selectedId
            objectName: "source_" + modelData.id
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                id: box
                x: 4
                y: 4
                width: parent.width - 8
                height: parent.height - 8 - 20
                color: "#F2F2F2"
                border.width: cell.selected ? 2 : 0
                border.color: "#2F7BF6"
                Image {
                    anchors.fill: parent
                    anchors.margins: 2
                    source: cell.modelData.thumbnail
                    fillMode: Image.PreserveAspectFit
                    cache: false
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.model.select(cell.modelData.id)
                }
            }
            Text {
                anchors.top: box.bottom
                anchors.topMargin: 2
                x: 4
                width: box.width
                horizontalAlignment: Text.AlignHCenter
                text: cell.modelData.name
                font.pixelSize: 12
                font.bold: cell.selected
                color: "black"
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 12
        Rectangle {
            objectName: "screenSelectCancel"
            width: 96
            height: 32
            radius: 4
            border.width: 1
            border.color: "#BBBBBB"
            Text {
                anchors.centerIn: parent
                text: "Cancel"
                color: "black"
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.model.cancel()
            }
        }
        Rectangle {
            objectName: "screenSelectShare"
            width: 96
            height: 32
            radius: 4
            color: Theme.primaryColor
            Text {
                anchors.centerIn: parent
                text: "Share"
                color: "white"
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.model.share()
            }
        }
    }
}
