import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// The content inside a forward or under a reply's quoted block, by the type it was: a sticker,
// a channel or contact card, else the text.
Item {
    id: inner
    required property MessageContents contents
    required property var view
    property bool mine: false
    property real maxWidth: 300
    property real availableWidth: 0
    property real fontSize: 16
    readonly property string kind: view.innerView || ""

    objectName: "innerContent"
    width: loader.width
    height: loader.height

    Loader {
        id: loader
        sourceComponent: inner.kind === "sticker" ? stickerView
            : inner.kind === "linkChannel" ? channelView
            : inner.kind === "linkContact" ? contactView : textView
    }
    Component {
        id: stickerView
        StickerContent {
            contents: inner.contents
            stickerId: inner.view.stickerId || ""
            packId: inner.view.packId || ""
            valid: !!inner.view.stickerValid
            mine: inner.mine
            availableWidth: inner.availableWidth
        }
    }
    Component {
        id: channelView
        LinkChannelCard {
            contents: inner.contents
            channelId: inner.view.innerId || ""
            mine: inner.mine
            maxWidth: inner.maxWidth
        }
    }
    Component {
        id: contactView
        LinkContactCard {
            contents: inner.contents
            serverId: inner.view.innerId || ""
            mine: inner.mine
            maxWidth: inner.maxWidth
        }
    }
    Component {
        id: textView
        Column {
            spacing: 4
            ReplyFrame {
                visible: (inner.view.quote || "").length > 0
                maxWidth: inner.maxWidth
                mine: inner.mine
                author: inner.view.quoteAuthor || ""
                text: inner.view.quote || ""
            }
            Text {
                objectName: "forwardedText"
                width: Math.min(implicitWidth, inner.maxWidth)
                text: inner.view.text || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.textTheme.bodyLarge.font.family
                font.pixelSize: inner.fontSize
                color: inner.mine ? "white" : Theme.textTheme.bodyLarge.color
            }
        }
    }
}
