import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Media

// One post: a card with its title, its pictures, its text with live links and its date, and
// under it, when reactions are offered, the like control and the view count.
Item {
    id: post
    required property string header
    required property string content
    required property string date
    required property bool liked
    required property double likes
    required property double views
    // The post's media files as a media message's metadata; empty without media.
    property string mediaMetadata
    property bool reactions: true
    // Names the post's like control and counts for the screen report ("" : unnamed).
    property string tag
    // Whether a secondary click on the card asks for the post's menu.
    property bool hasMenu: false
    signal likeTapped
    // At the click, in the window's coordinates.
    signal menuRequested(point at)
    signal mediaTapped(string mediaId)

    objectName: "postView"
    implicitHeight: card.height + (reactionRow.visible ? reactionRow.height : 0) + 10

    Rectangle {
        id: card
        objectName: "postCard"
        width: post.width
        height: cardColumn.implicitHeight + 20
        radius: 16
        color: Theme.withOpacity(Theme.colorScheme.background, 0.7)
        clip: true
        TapHandler {
            objectName: "postMenuHandler"
            enabled: post.hasMenu
            acceptedButtons: Qt.RightButton
            onPressedChanged: {
                if (pressed)
                    post.menuRequested(card.mapToItem(null, point.position))
            }
        }
        Column {
            id: cardColumn
            x: 10
            y: 10
            width: card.width - 20
            spacing: 6
            Text {
                objectName: "postHeader"
                width: parent.width
                text: post.header
                wrapMode: Text.Wrap
                font: Theme.textTheme.titleLarge.font
                color: Theme.textTheme.titleLarge.color
                textFormat: Text.PlainText
            }
            MessageMediaContent {
                id: mediaContent
                metadata: post.mediaMetadata
            }
            MediaCollage {
                objectName: "postMedia"
                visible: mediaContent.mediaCount > 0
                width: parent.width
                rows: mediaContent.mediaCount > 0 && width > 0
                      ? mediaContent.collageRows(width, post.Window.height, width) : []
                cacheDirectory: mediaContent.cacheDirectory
                onTapped: mediaId => post.mediaTapped(mediaId)
            }
            CustomLinkify {
                objectName: "postContent"
                width: parent.width
                text: post.content
                style: Theme.textTheme.bodyLarge
                showPreview: false
            }
            Text {
                objectName: "postDate"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: post.date
                font: Theme.textTheme.labelSmall.font
                color: Theme.textTheme.labelSmall.color
                textFormat: Text.PlainText
            }
        }
    }
    Row {
        id: reactionRow
        objectName: "reactionRow"
        visible: post.reactions
        y: card.height + 4
        x: 6
        height: 30
        spacing: 16
        Item {
            width: likeRow.width
            height: likeRow.height
            Row {
                id: likeRow
                spacing: 4
                Icon {
                    objectName: post.liked ? "likedIcon" : "likeIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    name: post.liked ? "like_solid_24" : "like_24"
                }
                Text {
                    objectName: "likeCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(post.likes)
                    Item {
                        objectName: post.tag.length > 0 ? "likes_" + post.tag + "_" + post.likes
                                                        : ""
                        anchors.fill: parent
                    }
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                    textFormat: Text.PlainText
                }
            }
            MouseArea {
                objectName: "likeButton"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: post.likeTapped()
                Item {
                    objectName: post.tag.length > 0 ? (post.liked ? "liked_" : "like_") + post.tag
                                                    : ""
                    anchors.fill: parent
                }
            }
        }
        Row {
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "eye_24"
            }
            Text {
                objectName: "viewCount"
                anchors.verticalCenter: parent.verticalCenter
                text: String(post.views)
                Item {
                    objectName: post.tag.length > 0 ? "views_" + post.tag + "_" + post.views
                                                    : ""
                    anchors.fill: parent
                }
                font: Theme.textTheme.bodyMedium.font
                color: Theme.textTheme.bodyMedium.color
                textFormat: Text.PlainText
            }
        }
    }
}
