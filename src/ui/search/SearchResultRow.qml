import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// One found message as a chat row: the avatar (or a logo), the chat's or the author's name, the
// message's time, the message after the author mark ("You: "), the media mark of a message
// without text or the attachment mark of one with, and the delivery mark of an own message. With
// `search` every part of the text that holds it, in any case, is bold in the accent colour;
// the text takes at most `lines` lines.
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
    // The theme's grey tertiary colour is the text's own: the marks take the accent, bold.
    readonly property color markColor: Theme.primaryColor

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
        Item {
            id: line
            readonly property real topGap: 10 / 3
            // Names and messages are plain text: escaped before they are coloured.
            function esc(s) {
                return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            }
            readonly property string lead: "<font color='" + Theme.icon + "'>" + esc(tile.prefix)
                                           + "</font><font color='" + Theme.primaryColor + "'>"
                                           + esc(tile.accent) + "</font>"
            // With an attachment the author comes first, then the clip, then the text, whose
            // first line starts after both.
            readonly property real indent: tile.attachment ? leadText.width + clip.width + 2 : 0
            implicitHeight: body.implicitHeight + topGap
            onIndentChanged: body.forceLayout()
            Text {
                id: leadText
                visible: tile.attachment
                y: line.topGap
                width: Math.min(implicitWidth, line.width / 2)
                textFormat: Text.StyledText
                elide: Text.ElideRight
                font: tile.lineStyle.font
                color: Theme.textTheme.bodyMedium.color
                text: tile.attachment ? line.lead : ""
            }
            Item {
                id: clip
                visible: tile.attachment
                x: leadText.width
                y: line.topGap
                width: visible ? 18 : 0
                height: firstLine.height
                FontMetrics {
                    id: firstLine
                    font: tile.lineStyle.font
                }
                Icon {
                    objectName: "resultAttachment"
                    anchors.centerIn: parent
                    name: "clip_16"
                    color: Theme.icon
                }
            }
            Text {
                id: body
                objectName: "resultText"
                y: line.topGap
                width: line.width
                textFormat: Text.StyledText
                wrapMode: tile.lines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: tile.lines
                elide: Text.ElideRight
                font: tile.lineStyle.font
                color: Theme.textTheme.bodyMedium.color
                text: (tile.attachment ? "" : line.lead)
                      + TextHighlighter.foldedMarks(tile.text, tile.search, tile.markColor)
                onLineLaidOut: laid => {
                    if (laid.number === 0 && line.indent > 0) {
                        laid.x += line.indent
                        laid.width -= line.indent
                    }
                }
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
