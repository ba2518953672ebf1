import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// The content of a row whose message is not a text: a sticker or a large emoji without a
// bubble; a call record, a forward, a channel or contact card, a reply with a sticker or a card,
// or the own id in a bubble. `view` is the row's content view.
Item {
    id: typed
    required property MessageContents contents
    required property var view
    property int shape: 0
    property bool mine: false
    property real availableWidth: 0
    property real fontSize: 16
    property string alias
    property color aliasColor: Theme.primaryColor
    property string time
    property int status: 0
    property bool pinned: false
    property bool edited: false
    property bool ttl: false
    readonly property string kind: view ? (view.view || "") : ""
    signal quoteTapped(string id)

    objectName: "typedContent"
    width: loader.width
    height: loader.height

    Loader {
        id: loader
        sourceComponent: {
            switch (typed.kind) {
            case "sticker": return stickerView
            case "emoji": return emojiView
            case "call": return callView
            case "forward": return forwardView
            case "linkChannel": return channelView
            case "linkContact": return contactView
            case "quote": return quoteView
            case "ownId": return ownIdView
            default: return null
            }
        }
    }
    Component {
        id: stickerView
        StickerContent {
            contents: typed.contents
            stickerId: typed.view.stickerId || ""
            packId: typed.view.packId || ""
            valid: !!typed.view.stickerValid
            mine: typed.mine
            availableWidth: typed.availableWidth
            time: typed.time
            status: typed.status
            pinned: typed.pinned
            edited: typed.edited
            ttl: typed.ttl
        }
    }
    Component {
        id: emojiView
        EmojiContent {
            text: typed.view.text || ""
            mine: typed.mine
            time: typed.time
            status: typed.status
        }
    }
    Component {
        id: callView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: typed.mine
            availableWidth: typed.availableWidth
            alias: typed.alias
            aliasColor: typed.aliasColor
            showStatus: false
            CallRecord {
                contents: typed.contents
                text: typed.view.text || ""
                membersText: typed.view.membersText || ""
                subtext: typed.view.subtext || ""
                callType: typed.view.callType || "AUDIO"
                arrow: typed.view.arrow || ""
                arrowColor: typed.view.arrowColor !== undefined ? typed.view.arrowColor : 4
                mine: typed.mine
                time: typed.time
                maxWidth: bubble.innerWidth
            }
        }
    }
    Component {
        id: forwardView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: typed.mine
            availableWidth: typed.availableWidth
            alias: typed.alias
            aliasColor: typed.aliasColor
            time: typed.time
            status: typed.status
            pinned: typed.pinned
            edited: typed.edited
            ttl: typed.ttl
            ForwardedContent {
                contents: typed.contents
                view: typed.view
                mine: typed.mine
                maxWidth: bubble.innerWidth
                availableWidth: typed.availableWidth
                fontSize: typed.fontSize
            }
        }
    }
    Component {
        id: channelView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: typed.mine
            availableWidth: typed.availableWidth
            alias: typed.alias
            aliasColor: typed.aliasColor
            // A channel card has no status line.
            showStatus: false
            LinkChannelCard {
                contents: typed.contents
                channelId: typed.view.innerId || ""
                mine: typed.mine
                maxWidth: bubble.innerWidth
            }
        }
    }
    Component {
        id: contactView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: typed.mine
            availableWidth: typed.availableWidth
            alias: typed.alias
            aliasColor: typed.aliasColor
            time: typed.time
            status: typed.status
            pinned: typed.pinned
            edited: typed.edited
            ttl: typed.ttl
            LinkContactCard {
                contents: typed.contents
                serverId: typed.view.innerId || ""
                mine: typed.mine
                maxWidth: bubble.innerWidth
            }
        }
    }
    Component {
        id: quoteView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: typed.mine
            availableWidth: typed.availableWidth
            alias: typed.alias
            aliasColor: typed.aliasColor
            time: typed.time
            status: typed.status
            pinned: typed.pinned
            edited: typed.edited
            ttl: typed.ttl
            // A sticker reply has no fill of its own, only a border in the own bubble colour.
            color: typed.view.innerView === "sticker" ? "transparent"
                 : (typed.mine ? Theme.withOpacity(Theme.primaryColor, 0.8)
                               : Theme.withOpacity(Theme.colorScheme.background, 0.7))
            gradient: typed.view.innerView !== "sticker" && typed.mine && Theme.gradient
            borderWidth: typed.view.innerView === "sticker" ? 1 : 0
            borderColor: Theme.withOpacity(Theme.primaryColor, 0.8)
            QuoteContent {
                contents: typed.contents
                view: typed.view
                mine: typed.mine
                maxWidth: bubble.innerWidth
                availableWidth: typed.availableWidth
                fontSize: typed.fontSize
                blockColor: typed.view.innerView !== "sticker" ? "transparent"
                    : (typed.mine ? Theme.withOpacity(Theme.primaryColor, 0.8)
                                  : Theme.withOpacity(Theme.colorScheme.background, 0.7))
                onQuoteTapped: id => typed.quoteTapped(id)
            }
        }
    }
    Component {
        id: ownIdView
        ContentBubble {
            id: bubble
            shape: typed.shape
            mine: false
            availableWidth: typed.availableWidth
            showStatus: false
            OwnIdContent {
                contents: typed.contents
                value: typed.view.ownId || ""
                fontSize: typed.fontSize
                maxWidth: bubble.innerWidth
            }
        }
    }
}
