import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// A reply whose own content is a sticker or a card: the quoted block (its author and one line;
// a press goes to the quoted message when it has an id) and the reply's content under it.
Column {
    id: quote
    required property MessageContents contents
    required property var view
    property bool mine: false
    property real maxWidth: 300
    property real availableWidth: 0
    property real fontSize: 16
    // A sticker reply's bubble has no fill: its quoted block lies on the bubble colour.
    property color blockColor: "transparent"
    readonly property string messageId: view.messageId || ""
    signal quoteTapped(string id)

    objectName: "quoteContent"
    spacing: 5
    Rectangle {
        width: block.width + 10
        height: block.height + 8
        radius: 8
        color: quote.blockColor
        ReplyFrame {
            id: block
            x: 5
            y: 4
            maxWidth: quote.maxWidth - 10
            mine: quote.mine
            author: quote.view.quoteAuthor || ""
            text: quote.view.quote || ""
            onTapped: if (quote.messageId.length > 0) quote.quoteTapped(quote.messageId)
            HoverHandler {
                cursorShape: quote.messageId.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }
    InnerContent {
        x: 10
        contents: quote.contents
        view: quote.view
        mine: quote.mine
        maxWidth: quote.maxWidth - 10
        availableWidth: quote.availableWidth
        fontSize: quote.fontSize
    }
}
