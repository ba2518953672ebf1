import QtQuick
import Vantrelux.Elements
import Vantrelux.Chat

// The bubble of a content that is not a plain text: the corners and colours of a text bubble,
// the sender's name in groups, the content, and the marks and time under it at the end (unless
// the content shows its own or has none).
RoundedBox {
    id: bubble
    default property alias body: holder.data
    property int shape: 0
    property bool mine: false
    property real availableWidth: 0
    property string alias
    property color aliasColor: Theme.primaryColor
    property string time
    property int status: 0
    property bool pinned: false
    property bool edited: false
    property bool ttl: false
    property bool showStatus: true
    readonly property real maxWidth: MessageLayout.maxWidth(shape, availableWidth)
    // The room the content has inside the bubble.
    readonly property real innerWidth: maxWidth - 20

    objectName: "contentBubble"
    width: Math.min(maxWidth, Math.max(holder.childrenRect.width + 20,
                                       aliasLine.visible ? aliasLine.implicitWidth + 20 : 0,
                                       statusLine.visible ? statusLine.implicitWidth + 20 : 0))
    height: aliasLine.height + holder.childrenRect.height + 10
            + (statusLine.visible ? statusLine.height + 2 : 0)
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
        width: Math.min(implicitWidth, bubble.innerWidth)
        height: visible ? implicitHeight : 0
        text: bubble.alias
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.textTheme.titleMedium.font
        color: bubble.aliasColor
    }
    Item {
        id: holder
        x: 10
        y: aliasLine.height + 5
        width: bubble.innerWidth
        height: childrenRect.height
    }
    MessageStatus {
        id: statusLine
        objectName: "messageStatus"
        visible: bubble.showStatus && bubble.time.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: holder.y + holder.height + 2
        mine: bubble.mine
        time: bubble.time
        status: bubble.status
        pinned: bubble.pinned
        edited: bubble.edited
        ttl: bubble.ttl
    }
}
