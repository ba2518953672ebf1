import QtQuick
import Vantrelux.Elements

// The preview card of a link: the page's picture above its title and description. While the page
// is read, and when it cannot be read, an empty box stands in its place; a tap opens the address.
Item {
    id: card
    property string url
    readonly property alias preview: preview
    readonly property bool hasImage: Avatars.hasBytes(preview.image)

    objectName: "linkPreviewCard"
    implicitHeight: preview.status === LinkPreview.Ready ? body.implicitHeight : 0
    height: implicitHeight

    LinkPreview {
        id: preview
        url: card.url
    }
    Rectangle {
        id: body
        visible: preview.status === LinkPreview.Ready
        width: parent.width
        implicitHeight: column.implicitHeight + 16
        radius: 10
        color: Theme.scaffoldBackground

        Column {
            id: column
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 6

            ClippedImage {
                width: parent.width
                height: Math.round(width * 0.5)
                radius: 8
                visible: card.hasImage
                bytes: preview.image
            }
            // A page without a picture: a blank picture.
            RoundedBox {
                width: parent.width
                height: Math.round(width * 0.25)
                radius: 8
                visible: !card.hasImage
                color: Theme.withOpacity(Theme.divider, 0.4)
            }
            Text {
                width: parent.width
                text: preview.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.primaryTextTheme.titleMedium.font
                color: Theme.primaryTextTheme.titleMedium.color
            }
            Text {
                width: parent.width
                text: preview.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.textTheme.bodyMedium.font
                color: Theme.textTheme.bodyMedium.color
            }
        }
        TapHandler {
            onTapped: preview.open()
        }
    }
}
