import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// A channel tile of a tab with the divider under it; a tap opens its feed.
Item {
    id: entry
    required property ChannelsConnector connector
    required property int tab
    required property int index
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

    implicitHeight: tile.implicitHeight + 1
    ChannelTile {
        id: tile
        width: entry.width
        alias: entry.alias
        description: entry.description
        initials: entry.initials
        channelColor: entry.channelColor
        aliasColor: entry.aliasColor
        avatarPath: entry.avatarPath
        isDraft: entry.isDraft
        subscribers: entry.subscribers
        posts: entry.posts
        unread: entry.unread
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 10
        width: parent.width - 20
        height: 1
        color: Theme.divider
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.connector.tapChannel(entry.tab, entry.index)
    }
}
