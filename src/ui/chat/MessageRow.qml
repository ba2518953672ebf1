import QtQuick
import QtQuick.Controls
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
    required property string metadata
    property real availableWidth: width
    property real fontSize: 16
    property bool highlighted: false
    signal quoteTapped(string id)
    // The message's menu (a secondary click on its bubble): Reply, and Edit for an own text.
    signal replyRequested(string id)
    signal editRequested(string id)

    readonly property bool centred: kind === 1 || kind === 2
    readonly property bool wide: MessageLayout.wide(availableWidth)
    readonly property real leftMargin: MessageLayout.leftMargin(shape, availableWidth)

    objectName: centred ? "serviceRow" : "messageRow"
    height: (centred ? service.height : Math.max(bubble.height, showAvatar ? 40 : 0)) + 6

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
        visible: row.centred
        anchors.horizontalCenter: parent.horizontalCenter
        y: 3
        text: row.centred ? row.content : ""
        maxWidth: row.width - 40
    }
    Row {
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
        MessageBubble {
            id: bubble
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
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: row.kind === 0
                onTapped: eventPoint => {
                    menuLoader.active = true
                    menuLoader.item.popup()
                }
            }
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
