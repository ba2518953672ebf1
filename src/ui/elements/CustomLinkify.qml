import QtQuick
import Vantrelux.Elements

// A text with tappable web and e-mail addresses and its smileys drawn inline; the text is never
// read as markup. With the setting "showLinkPreview" and `showPreview`, one preview card per link
// follows the text. `maxLines` above 0 cuts the text with an ellipsis.
Column {
    id: linkify
    property string text
    property textStyle style: Theme.textTheme.bodyMedium
    property color linkColor: "#5b8edc"
    property int maxLines: 0
    property bool showPreview: true
    // -1: the setting "useRaderidSmiles"; 0 or 1: the caller's own reading.
    property int smileyPictures: -1
    readonly property alias content: content
    readonly property alias label: label

    objectName: "customLinkify"
    spacing: 10

    LinkifiedText {
        id: content
        text: linkify.text
        showPreview: linkify.showPreview
        smileyPictures: linkify.smileyPictures
        maxLines: linkify.maxLines
        lineWidth: linkify.width
        font: linkify.style.font
    }
    Text {
        id: label
        objectName: "linkifyText"
        width: linkify.width > 0 ? linkify.width : implicitWidth
        visible: linkify.text.length > 0
        text: content.styledText
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        maximumLineCount: linkify.maxLines > 0 ? linkify.maxLines : 100000
        elide: linkify.maxLines > 0 ? Text.ElideRight : Text.ElideNone
        clip: linkify.maxLines <= 0
        font: linkify.style.font
        color: linkify.style.color
        linkColor: linkify.linkColor
        onLinkActivated: link => content.openLink(link)

        HoverHandler {
            cursorShape: label.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Repeater {
        model: content.previewLinks
        LinkPreviewCard {
            required property string modelData
            width: linkify.width
            url: modelData
        }
    }
}
