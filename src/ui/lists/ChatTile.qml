import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Elements

// One chat of the chats list: the avatar, the name, a second line (typing, the draft or the last
// message with its author and mark), and at the right the state icons, the time and the unread
// counter or the delivery mark of the own last message.
AbstractContact {
    id: tile
    required property ChatsConnector connector
    required property string serverId
    required property string logo
    required property string avatarId
    required property bool typing
    required property string typingText
    required property string prefix
    required property string accent
    required property string text
    required property string stateIcon
    required property bool pinned
    required property string time
    required property int counter
    required property bool muted
    required property string deliveryIcon
    required property bool deliveryRead
    required property bool selected

    objectName: "chatTile"
    isSelected: selected

    // Names in the screen report (which carries item names only): the chat, its selection, its
    // title and the text its second line shows, percent-encoded into one word each.
    Item {
        objectName: "chat_" + tile.serverId
        anchors.fill: parent
    }
    Item {
        objectName: "chatTitle_" + tile.serverId + "_" + encodeURIComponent(tile.title)
        anchors.fill: parent
    }
    Item {
        objectName: "selectedChat_" + tile.serverId
        anchors.fill: parent
        visible: tile.selected
    }
    Item {
        objectName: "chatText_" + tile.serverId + "_" + encodeURIComponent(tile.prefix + tile.accent + tile.text)
        anchors.fill: parent
        visible: !tile.typing
    }
    avatarSize: 50
    readonly property textStyle lineStyle: Theme.textTheme.titleSmall

    avatar: Component {
        Item {
            ColoredLogo {
                visible: tile.logo.length > 0
                size: 50
                icon: tile.logo
            }
            Loader {
                active: tile.logo.length === 0
                sourceComponent: ContactAvatar {
                    avatarState: tile.connector.avatarOf(tile.serverId)
                }
            }
        }
    }
    subtitle: Component {
        Item {
            implicitHeight: line.implicitHeight + 10 / 3
            AnimatedEllipsisText {
                objectName: "tileTyping"
                y: 10 / 3
                visible: tile.typing
                baseText: tile.typingText
                style: tile.lineStyle
            }
            Text {
                id: line
                objectName: "tileLine"
                y: 10 / 3
                width: parent.width
                visible: !tile.typing
                textFormat: Text.StyledText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: tile.lineStyle.font
                color: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary
                                                        : Theme.colorScheme.secondary
                // Names and messages are plain text: escaped before they are coloured.
                function esc(s) {
                    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
                text: "<font color='" + Theme.icon + "'>" + line.esc(tile.prefix) + "</font>"
                      + "<font color='" + Theme.primaryColor + "'>" + line.esc(tile.accent) + "</font>"
                      + line.esc(tile.text)
            }
        }
    }
    tailTop: Component {
        Row {
            spacing: 0
            Icon {
                objectName: "tileStateIcon"
                visible: tile.stateIcon.length > 0
                name: tile.stateIcon.length > 0 ? tile.stateIcon : "pin_16"
            }
            Icon {
                objectName: "tilePin"
                visible: tile.pinned
                name: "pin_16"
            }
            Text {
                objectName: "tileTime"
                visible: tile.time.length > 0
                leftPadding: 5
                text: tile.time
                textFormat: Text.PlainText
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
        }
    }
    tailBottom: Component {
        Item {
            implicitWidth: Math.max(counterBadge.visible ? counterBadge.implicitWidth : 0,
                                    tick.visible ? 16 : 0)
            implicitHeight: 20
            NotificationCounter {
                id: counterBadge
                objectName: "tileCounter"
                anchors.centerIn: parent
                visible: tile.counter !== 0
                count: tile.counter
                active: !tile.muted
                Item {
                    objectName: "unread_" + tile.serverId + "_" + tile.counter
                    anchors.fill: parent
                }
            }
            Icon {
                id: tick
                objectName: "tileDelivery"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 3
                visible: tile.counter === 0 && tile.deliveryIcon.length > 0
                name: tile.deliveryIcon.length > 0 ? tile.deliveryIcon : "check_20"
                size: 16
                color: tile.deliveryRead ? Theme.primaryColor : Theme.icon
            }
        }
    }
}
