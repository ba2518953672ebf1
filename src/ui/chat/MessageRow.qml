import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// One row of the list: a day separator, the new-messages divider or a service line in the
// middle; a message in its bubble, with the sender's avatar on the first row of a run. Own
// messages stand at the right in the narrow layout; in the wide one every row starts at the
// left.
Item {
    id: row
    required property int index
    required property string entryId
    required property int kind
    required property string content
    required property string time
    required property int status
    required property int shape
    required property bool mine
    required property bool showAvatar
    required property bool showAlias
    required property string senderAlias
    required property var senderColor
    required property bool pinned
    required property bool edited
    required property bool ttl
    required property bool reply
    required property string replyAuthor
    required property string replyText
    required property string replyMessageId
    required property string typeName
    // What the row shows in place of the text bubble (a sticker, a card, a call record, ...).
    required property var contentView
    property MessageContents contents
    required property string metadata
    property real availableWidth: width
    property real fontSize: 16
    property bool highlighted: false
    signal quoteTapped(string id)
    // The message's menu (a secondary click on its bubble): Reply, and Edit for an own text.
    signal replyRequested(string id)
    signal editRequested(string id)
    // The selection of the chat: a secondary click or a long press asks for the message's menu;
    // in select mode a click toggles the message, and a double click always does.
    property MessageSelection selection: null
    readonly property bool selected: selection !== null && selection.revision >= 0
                                     && selection.isSelected(entryId)
    signal menuRequested(string id, Item item, real x, real y)

    readonly property bool centred: kind === 1 || kind === 2
    readonly property bool wide: MessageLayout.wide(availableWidth)
    readonly property real leftMargin: MessageLayout.leftMargin(shape, availableWidth)
    readonly property string contentKind: contentView ? (contentView.view || "") : ""
    readonly property bool noticeShown: kind === 1 && contentKind === "notice" && !!contents
    readonly property bool typedShown: !centred && contentKind !== "" && !!contents

    objectName: centred ? "serviceRow" : "messageRow"
    height: (centred ? (noticeShown ? notice.height : service.height)
                     : Math.max(typedShown ? typed.height : bubble.height, showAvatar ? 40 : 0)) + 6

    Rectangle {
        objectName: "rowSelected"
        anchors.fill: parent
        visible: row.selected
        color: Theme.withOpacity(Theme.primaryColor, 0.2)
    }
    TapHandler {
        enabled: row.selection !== null && !row.centred
        onTapped: {
            if (row.selection.count > 0)
                row.selection.primaryTap(row.entryId)
        }
        onDoubleTapped: row.selection.toggle(row.entryId)
        onLongPressed: row.menuRequested(row.entryId, row, point.position.x, point.position.y)
    }
    Rectangle {
        id: flash
        objectName: "rowHighlight"
        anchors.fill: parent
        color: "transparent"
        states: State {
            when: row.highlighted
            PropertyChanges { target: flash; color: Theme.withOpacity(Theme.colorScheme.inverseSurface, 0.3) }
        }
        transitions: Transition {
            from: "*"; to: ""
            ColorAnimation { duration: 2000; easing.type: Easing.InQuad }
        }
    }
    ServiceRow {
        id: service
        visible: row.centred && !row.noticeShown
        anchors.horizontalCenter: parent.horizontalCenter
        y: 3
        text: row.centred ? row.content : ""
        maxWidth: row.width - 40
    }
    Loader {
        id: notice
        active: row.noticeShown
        width: row.width
        sourceComponent: NoticeRow {
            contents: row.contents
            view: row.contentView
            width: row.width
            availableWidth: row.availableWidth
        }
    }
    // The first hover action (Edit of an own text, else Reply) beside the bubble, once the
    // pointer has stayed 250 ms; none while a selection exists.
    HoverHandler {
        id: hover
        enabled: row.selection !== null && !row.centred
        onHoveredChanged: {
            if (hovered)
                hoverDelay.restart()
            else
                hoverDelay.stop()
            row.hoverEntry = null
        }
    }
    property var hoverEntry: null
    Timer {
        id: hoverDelay
        interval: 250
        onTriggered: {
            const entries = row.selection ? row.selection.hoverOf(row.entryId) : []
            row.hoverEntry = entries.length > 0 ? entries[0] : null
        }
    }
    ToolbarButton {
        objectName: "hoverAction"
        visible: row.hoverEntry !== null && hover.hovered && row.selection !== null
                 && row.selection.count === 0
        y: 3 + Math.max(0, (bubble.height - height) / 2)
        x: row.mine && !row.wide ? messageLine.x - width : messageLine.x + messageLine.width
        circle: true
        size: 32
        asset: row.hoverEntry ? row.hoverEntry.icon : ""
        tooltip: row.hoverEntry ? row.hoverEntry.title : ""
        tapHandler: () => row.selection.run(row.hoverEntry.action, row.entryId)
    }
    Row {
        id: messageLine
        visible: !row.centred
        y: 3
        x: row.mine && !row.wide ? row.width - width - 10 : 10
        spacing: 0
        CustomAvatar {
            objectName: "senderAvatar"
            visible: row.showAvatar
            size: 40
            initials: row.senderAlias.substring(0, 1).toUpperCase()
            backgroundColor: row.senderColor
        }
        Item {
            visible: row.showAvatar
            width: 5
            height: 1
        }
        Item {
            width: row.leftMargin
            height: 1
        }
        // Made only for rows that show such a content: text rows stay as light as they were.
        Loader {
            id: typed
            active: row.typedShown
            visible: active
            sourceComponent: TypedContent {
                contents: row.contents
                view: row.contentView
                shape: row.shape
                mine: row.mine
                availableWidth: row.availableWidth
                fontSize: row.fontSize
                alias: row.showAlias ? row.senderAlias : ""
                aliasColor: row.senderColor
                time: row.time
                status: row.status
                pinned: row.pinned
                edited: row.edited
                ttl: row.ttl
                onQuoteTapped: id => row.quoteTapped(id)
            }
        }
        MessageBubble {
            id: bubble
            visible: !row.typedShown
            shape: row.shape
            mine: row.mine
            availableWidth: row.availableWidth
            fontSize: row.fontSize
            text: row.kind === 3 && !media.shown ? row.typeName : row.content
            placeholder: row.kind === 3 && !media.shown
            mediaPart: MessageMediaPart {
                id: media
                typeName: row.typeName
                metadata: row.metadata
                mine: row.mine
            }
            time: row.time
            status: row.status
            pinned: row.pinned
            edited: row.edited
            ttl: row.ttl
            alias: row.showAlias ? row.senderAlias : ""
            aliasColor: row.senderColor
            reply: row.reply
            replyAuthor: row.replyAuthor
            replyText: row.replyText
            replyMessageId: row.replyMessageId
            onQuoteTapped: id => row.quoteTapped(id)
            // Names the bubble of this message for the window's report.
            Item {
                objectName: "bubble_" + row.entryId
                anchors.centerIn: parent
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: row.kind === 0 || (row.kind === 3 && row.selection !== null)
                onTapped: eventPoint => {
                    if (row.selection) {
                        row.menuRequested(row.entryId, bubble, eventPoint.position.x,
                                          eventPoint.position.y)
                        return
                    }
                    menuLoader.active = true
                    menuLoader.item.popup()
                }
            }
        }
    }
    // Over a typed content (a sticker, a card, a forward, a call record): its name in the
    // window's report and the message's menu on a secondary click, as on a text bubble. The
    // cards keep their own menus on a primary click.
    Item {
        objectName: "bubble_" + row.entryId
        visible: row.typedShown
        x: messageLine.x + typed.x
        y: messageLine.y + typed.y
        width: typed.width
        height: typed.height
        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: row.selection !== null
            onTapped: eventPoint => row.menuRequested(row.entryId, typed, eventPoint.position.x,
                                                      eventPoint.position.y)
        }
    }
    Loader {
        id: menuLoader
        active: false
        sourceComponent: Menu {
            objectName: "messageMenu"
            onClosed: menuLoader.active = false
            MenuItem {
                objectName: "messageReply"
                text: Texts.quoteButton
                onTriggered: row.replyRequested(row.entryId)
            }
            MenuItem {
                objectName: "messageEdit"
                visible: row.mine
                height: visible ? implicitHeight : 0
                text: Texts.editButton
                onTriggered: row.editRequested(row.entryId)
            }
        }
    }
}
