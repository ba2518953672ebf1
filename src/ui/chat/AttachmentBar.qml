import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// Above the composer's row: the strip of attached files (a tap removes one) and, while a message
// is answered or edited, its line with the author, a one-line preview and a close button. With
// neither it takes no space.
Column {
    id: bar
    required property InputExtendedConnector connector

    objectName: "attachmentBar"
    ListView {
        id: strip
        objectName: "attachmentStrip"
        visible: count > 0
        width: bar.width
        height: visible ? 120 : 0
        topMargin: 10
        bottomMargin: 10
        leftMargin: 10
        rightMargin: 10
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        model: bar.connector.attachments
        delegate: AttachmentTile {
            required property var modelData
            required property int index
            height: 100
            file: modelData
            onRemoveRequested: bar.connector.removeAttachment(index)
        }
        // The wheel scrolls the strip sideways.
        WheelHandler {
            onWheel: event => {
                strip.contentX = Math.max(strip.originX - strip.leftMargin,
                    Math.min(strip.contentX - event.angleDelta.y,
                             strip.originX + strip.contentWidth + strip.rightMargin - strip.width))
            }
        }
    }
    Rectangle {
        objectName: "replyLine"
        visible: bar.connector.replying
        width: bar.width
        height: visible ? 50 : 0
        color: Theme.colorScheme.primaryContainer
        Icon {
            id: kind
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: bar.connector.editing ? "edit_24" : "reply_message_24"
        }
        Rectangle {
            id: rule
            anchors.left: kind.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: 22
            color: Theme.icon
        }
        Column {
            anchors.left: rule.right
            anchors.leftMargin: 10
            anchors.right: close.left
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "replyAuthor"
                width: parent.width
                text: bar.connector.authorAlias
                font: Theme.textTheme.labelSmall.font
                color: Theme.primaryColor
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "replyPreview"
                width: parent.width
                text: bar.connector.lineText
                font: Theme.textTheme.labelSmall.font
                color: Theme.textTheme.labelSmall.color
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        ToolbarButton {
            id: close
            objectName: "replyClose"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            asset: "cross_24"
            circle: true
            size: 40
            leftMargin: 0
            rightMargin: 0
            tapHandler: () => bar.connector.cancelReplyOrEdit()
        }
    }
}
