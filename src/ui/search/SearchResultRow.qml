import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// One found message as a chat row: the avatar (or a logo), the chat's or the author's name, the
// message's time, the message after the author mark ("You: "), the media mark of a message
// without text or the attachment mark of one with, and the delivery mark of an own message. With
// `search` every part of the text that holds it, in any case, is in the tertiary colour; the
// text takes at most `lines` lines.
AbstractContact {
    id: tile
    property string serverId
    property string logo
    property string prefix
    property string accent
    property bool attachment: false
    property string text
    property string time
    property string deliveryIcon
    property bool deliveryRead: false
    property string search
    property int lines: 1
    property ContactAvatarState avatarState: null
    readonly property textStyle lineStyle: Theme.textTheme.titleSmall
    readonly property color markColor: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary
                                                                         : Theme.primaryColor

    objectName: "searchResultRow"
    avatarSize: 50
    avatar: Component {
        Item {
            ColoredLogo {
                visible: tile.logo.length > 0
                size: 50
                icon: tile.logo
            }
            Loader {
                active: tile.logo.length === 0 && tile.avatarState !== null
                sourceComponent: ContactAvatar {
                    avatarState: tile.avatarState
                }
            }
        }
    }
    subtitle: Component {
        Row {
            id: line
            spacing: 2
            topPadding: 10 / 3
            Icon {
                id: clip
                objectName: "resultAttachment"
                visible: tile.attachment
                name: "clip_16"
                color: Theme.icon
            }
            Text {
                objectName: "resultText"
                width: line.width - (clip.visible ? clip.width + line.spacing : 0)
                textFormat: Text.StyledText
                wrapMode: tile.lines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: tile.lines
                elide: Text.ElideRight
                font: tile.lineStyle.font
                color: Theme.textTheme.bodyMedium.color
                // Names and messages are plain text: escaped before they are coloured.
                function esc(s) {
                    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
                text: "<font color='" + Theme.icon + "'>" + esc(tile.prefix) + "</font>"
                      + "<font color='" + Theme.primaryColor + "'>" + esc(tile.accent) + "</font>"
                      + TextHighlighter.foldedMarks(tile.text, tile.search, tile.markColor)
            }
        }
    }
    tailTop: Component {
        Text {
            objectName: "resultTime"
            visible: tile.time.length > 0
            leftPadding: 5
            text: tile.time
            textFormat: Text.PlainText
            font: Theme.textTheme.bodySmall.font
            color: Theme.textTheme.bodySmall.color
        }
    }
    tailBottom: Component {
        Item {
            implicitWidth: tick.visible ? 16 : 0
            implicitHeight: 20
            Icon {
                id: tick
                objectName: "resultDelivery"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 3
                visible: tile.deliveryIcon.length > 0
                name: tile.deliveryIcon.length > 0 ? tile.deliveryIcon : "check_20"
                size: 16
                color: tile.deliveryRead ? Theme.primaryColor : Theme.icon
            }
        }
    }
}
