import QtQuick
import Vantrelux.Elements

// One attached file: a picture or video shows its image, any other file its icon, name and size.
// A tap removes it.
Rectangle {
    id: tile
    property var file: ({})
    signal removeRequested()

    readonly property bool picture: file.mediaType === "IMAGE"

    objectName: "attachmentTile"
    width: picture ? 100 : 200
    radius: 10
    color: Theme.colorScheme.surfaceVariant
    clip: true

    Image {
        anchors.fill: parent
        visible: tile.picture
        source: tile.picture ? "file://" + tile.file.path : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 200
    }
    Row {
        visible: !tile.picture
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: tile.file.mediaType === "VIDEO" ? "camera_24" : "file_24"
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40
            Text {
                objectName: "attachmentName"
                width: parent.width
                text: tile.file.name || ""
                font: Theme.textTheme.bodyMedium.font
                color: Theme.textTheme.bodyMedium.color
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: tile.file.size || ""
                font: Theme.textTheme.labelSmall.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
        }
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        width: 22
        height: 22
        radius: 11
        color: Theme.withOpacity(Theme.darkPrimaryColor, 0.6)
        Icon {
            anchors.centerIn: parent
            name: "cross_16"
            color: "white"
        }
    }
    TapHandler {
        onTapped: tile.removeRequested()
    }
}
