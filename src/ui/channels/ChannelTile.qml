import QtQuick
import Vantrelux.Calls
import Vantrelux.Elements

// One channel in the lists: its avatar, its name over its description (at most 4 lines), and on
// the right the subscribers over the posts, the unread badge in place of the posts, or "Draft".
AbstractContact {
    id: tile
    required property string alias
    required property string description
    required property string initials
    required property color channelColor
    required property color aliasColor
    required property string avatarPath
    required property bool isDraft
    required property string subscribers
    required property string posts
    required property int unread
    readonly property textStyle detailStyle: Theme.textTheme.titleMedium

    objectName: "channelTile"
    title: alias
    // A channel the user follows is marked on the All tab.
    Binding {
        target: tile.titleItem
        property: "color"
        value: tile.aliasColor
        when: tile.aliasColor.valid
    }
    avatar: Component {
        CustomAvatar {
            size: 50
            imagePath: tile.avatarPath
            initials: tile.initials
            backgroundColor: tile.channelColor
        }
    }
    subtitle: Component {
        Text {
            objectName: "channelDescription"
            visible: tile.description.length > 0
            topPadding: 5
            text: tile.description
            font: tile.detailStyle.font
            color: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary
                                                    : Theme.colorScheme.secondary
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    tailTop: Component {
        Item {
            implicitWidth: tile.isDraft ? draft.implicitWidth : subscriberCount.implicitWidth
            implicitHeight: tile.isDraft ? draft.implicitHeight : subscriberCount.implicitHeight
            Text {
                id: draft
                objectName: "draftMark"
                visible: tile.isDraft
                text: Texts.draftMessageMark.replace(/:/g, "")
                font: tile.detailStyle.font
                color: Theme.colorScheme.secondary
                textFormat: Text.PlainText
            }
            IconNumber {
                id: subscriberCount
                objectName: "subscriberCount"
                visible: !tile.isDraft
                number: tile.subscribers
                icon: "person_16"
            }
        }
    }
    tailBottom: Component {
        Item {
            visible: !tile.isDraft
            implicitWidth: tile.unread > 0 ? badge.implicitWidth : postCount.implicitWidth
            implicitHeight: (tile.unread > 0 ? badge.implicitHeight : postCount.implicitHeight) + 2
            NotificationCounter {
                id: badge
                objectName: "unreadBadge"
                y: 2
                visible: tile.unread > 0
                count: tile.unread
            }
            IconNumber {
                id: postCount
                objectName: "postCount"
                y: 2
                visible: tile.unread <= 0
                number: tile.posts
                icon: "post_16"
            }
        }
    }
}
