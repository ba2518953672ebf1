import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Media

// "/channelFeed": the selected channel's posts, the newest at the bottom; older ones load as the
// list nears its top. The header opens the channel's profile; the bell subscribes and
// unsubscribes; the owner writes and removes posts.
Rectangle {
    id: screen
    required property ChannelFeedConnector connector

    objectName: "channelFeed"
    color: Theme.scaffoldBackground

    Background {
        anchors.fill: parent
    }
    Appbar {
        id: appbar
        onCloseRequested: screen.connector.close()
        actions: screen.connector.unsubscribeShown
                 ? [{ icon: "bell_crossed_24", onTap: () => screen.connector.unsubscribe() }]
                 : screen.connector.subscribeShown
                   ? [{ icon: "bell_24", onTap: () => screen.connector.subscribe() }] : []
        title: Component {
            Item {
                objectName: "feedHeader"
                height: 44
                Row {
                    spacing: 10
                    CustomAvatar {
                        size: 40
                        hideStatus: true
                        imagePath: screen.connector.avatarPath
                        initials: screen.connector.initials
                        backgroundColor: screen.connector.channelColor
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "feedAlias"
                            text: screen.connector.alias
                            font: Theme.primaryTextTheme.titleMedium.font
                            color: appbar.contentColor
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "feedSubscribers"
                            text: screen.connector.subscribers
                            font: Theme.textTheme.bodySmall.font
                            color: appbar.contentColor
                            textFormat: Text.PlainText
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screen.connector.openProfile()
                }
            }
        }
    }
    AdaptiveLoadIndicator {
        objectName: "postsLoading"
        anchors.centerIn: parent
        visible: !screen.connector.postsLoaded
        size: 50
    }
    CallStatusBar {
        id: callBar
        anchors.top: appbar.bottom
        visible: connector.shown
        connector: screen.connector.callBar
    }
    PlayerBarSlot {
        id: playerBar
        anchors.top: callBar.visible ? callBar.bottom : appbar.bottom
        width: parent.width
        shown: screen.connector.playerShown
        playerId: screen.connector.audioId
        filePath: screen.connector.audioPath
    }
    ListView {
        id: list
        objectName: "postList"
        anchors.top: playerBar.bottom
        anchors.bottom: notice.visible ? notice.top : parent.bottom
        width: parent.width
        visible: screen.connector.postsLoaded
        verticalLayoutDirection: ListView.BottomToTop
        clip: true
        spacing: 6
        model: screen.connector.posts
        function report() {
            // The top of the view shows the highest index.
            const last = indexAt(width / 2, contentY + 1)
            screen.connector.postsScrolled(last >= 0 ? last : count)
        }
        onContentYChanged: report()
        onCountChanged: Qt.callLater(report)
        onHeightChanged: Qt.callLater(report)
        delegate: Item {
            id: entry
            required property int index
            required property string postId
            required property string header
            required property string content
            required property string date
            required property bool liked
            required property double likes
            required property double views
            required property string mediaMetadata
            readonly property real viewTop: y - list.contentY
            readonly property real shown: height > 0
                ? Math.max(0, Math.min(viewTop + height, list.height) - Math.max(viewTop, 0)) / height
                : 0
            // Reported as it comes into view, not on every scrolled pixel.
            readonly property bool seen: shown > 0
            onSeenChanged: if (seen) screen.connector.postVisible(index, shown)
            Component.onCompleted: if (seen) screen.connector.postVisible(index, shown)
            objectName: "post_" + postId
            width: list.width
            height: view.implicitHeight
            PostView {
                id: view
                x: 10
                width: Math.min(entry.width - 20, 640)
                tag: entry.postId
                header: entry.header
                content: entry.content
                date: entry.date
                liked: entry.liked
                likes: entry.likes
                views: entry.views
                mediaMetadata: entry.mediaMetadata
                reactions: screen.connector.reactionsShown
                hasMenu: screen.connector.hasChannel
                onMenuRequested: at => {
                    postMenu.row = entry.index
                    const local = postMenu.mapFromItem(null, at)
                    postMenu.openAt(local.x, local.y)
                }
                onLikeTapped: screen.connector.like(entry.index)
                onMediaTapped: mediaId => {
                    // The focus leaves whatever had it, without going to the list.
                    screen.forceActiveFocus()
                    screen.connector.openMedia(entry.index, mediaId)
                }
            }
        }
        footer: Item {
            objectName: "feedFooter"
            width: list.width
            height: 50
            AdaptiveLoadIndicator {
                anchors.centerIn: parent
                visible: screen.connector.loadStatus === "loading"
                size: 50
            }
            Text {
                objectName: "feedFooterText"
                anchors.centerIn: parent
                width: parent.width - 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: screen.connector.loadStatus === "noMore" ? Texts.channelFeedNoMore
                      : screen.connector.loadStatus === "failed" ? Texts.listViewLoadFail : ""
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
                textFormat: Text.PlainText
            }
        }
        ScrollAccelerator {
            flickable: list
            accelerate: screen.connector.scrollAccel
        }
    }
    // One menu for every post: a post asks for it with its row.
    ContextMenu {
        id: postMenu
        property int row: -1
        objectName: "postMenu"
        anchors.fill: list
        enabled: false
        entryBuilder: () => [screen.connector.postActions(postMenu.row).map(
                                 action => ({ icon: action.icon, title: action.title,
                                              onTap: () => screen.connector.runPostAction(
                                                         postMenu.row, action.key) }))]
    }
    Rectangle {
        id: notice
        objectName: "deletedNotice"
        visible: screen.connector.isDeleted
        anchors.bottom: parent.bottom
        width: parent.width
        height: 50
        color: Theme.colorScheme.primaryContainer
        Text {
            anchors.centerIn: parent
            text: Texts.deletedChannelMessage
            font: Theme.textTheme.bodyMedium.font
            color: Theme.textTheme.bodyMedium.color
            textFormat: Text.PlainText
        }
    }
    ToolbarButton {
        objectName: "createPostButton"
        keyboard: true
        visible: screen.connector.createPostShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        circle: true
        size: 55
        asset: "plus_24"
        iconColor: Theme.iconOnPrimary
        backgroundColor: Theme.primaryColor
        tapHandler: () => screen.connector.createPost()
    }
}
