import QtQuick
import Vantrelux.Elements
import Vantrelux.Chat

// The bubble of a message: rounded but for one corner (bottom right for own bubbles, top left
// for others), the primary colour at 80 % (the theme's gradient in a gradient theme) for own
// ones, the background at 70 % for others. In it: the sender's name in groups, the quoted
// message of a reply, the text, and the marks and time after the last line when they fit there.
RoundedBox {
    id: bubble
    property int shape: 0
    property bool mine: false
    property real availableWidth: 0
    property real fontSize: 16
    property string text
    property bool placeholder: false
    property string time
    property int status: 0
    property bool pinned: false
    property bool edited: false
    property bool ttl: false
    property string alias
    property color aliasColor: Theme.primaryColor
    property bool reply: false
    property string replyAuthor
    property string replyText
    property string replyMessageId
    signal quoteTapped(string id)
    // The media, files or voice player above the caption; null for other messages.
    property MessageMediaPart mediaPart: null

    readonly property font textFont: Qt.font({
        family: Theme.textTheme.bodyLarge.font.family,
        pixelSize: bubble.fontSize,
        weight: Theme.textTheme.bodyLarge.font.weight
    })
    readonly property var placement: MessageLayout.place(text, textFont, shape, availableWidth)
    readonly property real maxWidth: MessageLayout.maxWidth(shape, availableWidth)
    readonly property real mediaHeight: mediaPart && mediaPart.shown ? mediaPart.implicitHeight + 5 : 0
    readonly property real headHeight: aliasLine.height + quote.height + mediaHeight

    objectName: "messageBubble"
    width: Math.min(maxWidth, Math.max(placement.width,
                                       aliasLine.visible ? aliasLine.implicitWidth + 20 : 0,
                                       quote.visible ? quote.implicitWidth + 20 : 0,
                                       mediaHeight > 0 ? mediaPart.implicitWidth + 20 : 0))
    height: headHeight + placement.height
    topLeftRadius: mine ? 10 : 0
    topRightRadius: 10
    bottomLeftRadius: 10
    bottomRightRadius: mine ? 0 : 10
    color: mine ? Theme.withOpacity(Theme.primaryColor, 0.8)
                : Theme.withOpacity(Theme.colorScheme.background, 0.7)
    gradient: mine && Theme.gradient
    gradientStart: Theme.gradientStart
    gradientEnd: Theme.gradientEnd

    Text {
        id: aliasLine
        objectName: "senderAlias"
        visible: bubble.alias.length > 0
        x: 10
        y: visible ? 5 : 0
        width: Math.min(implicitWidth, bubble.maxWidth - 20)
        height: visible ? implicitHeight : 0
        text: bubble.alias
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.textTheme.titleMedium.font
        color: bubble.aliasColor
    }
    ReplyFrame {
        id: quote
        visible: bubble.reply
        x: 10
        y: aliasLine.height + (visible ? 5 : 0)
        height: visible ? implicitHeight + 5 : 0
        maxWidth: bubble.maxWidth - 20
        mine: bubble.mine
        author: bubble.replyAuthor
        text: bubble.replyText
        onTapped: if (bubble.replyMessageId.length > 0) bubble.quoteTapped(bubble.replyMessageId)
        HoverHandler { cursorShape: bubble.replyMessageId.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
    Binding {
        when: bubble.mediaPart !== null
        target: bubble.mediaPart
        property: "parent"
        value: bubble
    }
    Binding {
        when: bubble.mediaPart !== null
        target: bubble.mediaPart
        property: "x"
        value: 10
    }
    Binding {
        when: bubble.mediaPart !== null
        target: bubble.mediaPart
        property: "y"
        value: aliasLine.height + quote.height + 5
    }
    Binding {
        when: bubble.mediaPart !== null
        target: bubble.mediaPart
        property: "width"
        value: bubble.mediaPart ? bubble.mediaPart.implicitWidth : 0
    }
    Binding {
        when: bubble.mediaPart !== null
        target: bubble.mediaPart
        property: "maxWidth"
        value: bubble.maxWidth - 20
    }
    CustomLinkify {
        objectName: "messageText"
        visible: bubble.text.length > 0
        x: 10
        y: bubble.headHeight + 5
        width: bubble.placement.textWidth
        text: bubble.text
        showPreview: false
        style: bubble.mine ? Theme.primaryTextTheme.bodyLarge : Theme.textTheme.bodyLarge
        linkColor: bubble.mine ? Qt.rgba(1, 1, 1, 0.5) : "#5b8edc"
        label.font: bubble.textFont
        label.color: bubble.mine ? "white" : Theme.textTheme.bodyLarge.color
    }
    // Names the bubble by its text's start in the screen report of the window runs.
    Item { objectName: "bubbleText_" + encodeURIComponent(bubble.text.slice(0, 64)) }
    MessageStatus {
        objectName: "messageStatus"
        visible: bubble.time.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: bubble.headHeight + bubble.placement.statusTop + (bubble.placement.statusInline ? 5 : 0)
        mine: bubble.mine
        time: bubble.time
        status: bubble.status
        pinned: bubble.pinned
        edited: bubble.edited
        ttl: bubble.ttl
    }
}
