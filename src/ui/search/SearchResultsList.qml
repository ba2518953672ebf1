import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The rows of a search result under thin dividers. By mouse a click opens a row; by keyboard
// Tab comes in, the arrows move the current row (drawn selected) and Enter opens it.
ListView {
    id: list
    // The avatar of a row's contact: serverId → ContactAvatarState.
    property var avatarOf: null
    property string search
    property int lines: 1
    signal opened(int row)

    objectName: "searchResults"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    currentIndex: 0
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    Keys.onSpacePressed: openCurrent()
    function openCurrent() {
        if (currentIndex >= 0 && currentIndex < count)
            opened(currentIndex)
    }

    delegate: Item {
        id: row
        required property var model
        required property int index
        readonly property bool current: list.activeFocus && ListView.isCurrentItem

        objectName: "result_" + row.model.rowKey
        width: list.width
        height: tile.height + divider.height
        Rectangle {
            id: divider
            x: 10
            width: parent.width - 20
            height: row.index > 0 ? 1 : 0
            color: Theme.divider
        }
        SearchResultRow {
            id: tile
            anchors.top: divider.bottom
            width: row.width
            isSelected: row.current
            title: row.model.title
            serverId: row.model.serverId
            logo: row.model.logo
            prefix: row.model.prefix
            accent: row.model.accent
            attachment: row.model.attachment
            text: row.model.text
            time: row.model.time
            deliveryIcon: row.model.deliveryIcon
            deliveryRead: row.model.deliveryRead
            search: list.search
            lines: list.lines
            avatarState: list.avatarOf ? list.avatarOf(row.model.serverId) : null
        }
        Item {
            objectName: row.current ? "currentResult" : ""
            anchors.fill: parent
        }
        TapHandler {
            onTapped: {
                list.currentIndex = row.index
                list.opened(row.index)
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
