import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The global search of the right panel, for the text typed into the chats list's search field:
// the tabs Messages, Media, Files and Links over their pages. A page shows its found messages
// as chat rows with the text marked (the Media tab without a text: the grid of every picture
// and video), "No results" when it has none, and the load indicator while a search runs. The
// tab heads take Tab, the arrows and Enter; typing goes on in the chats list's field.
Rectangle {
    id: screen
    required property GlobalSearchConnector connector
    readonly property GlobalSearchState search: connector.search
    readonly property int shownCount: search.counts[search.currentTab]

    objectName: "globalSearch"
    color: Theme.scaffoldBackground

    Rectangle {
        id: bar
        objectName: "globalSearchTabs"
        width: parent.width
        height: 48
        color: Theme.colorScheme.surface
        Flickable {
            anchors.fill: parent
            contentWidth: heads.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: heads
                x: 10
                Repeater {
                    id: tabs
                    model: [Texts.globalSearchMessagesTitle, Texts.profileTabTitleMedia,
                            Texts.profileTabTitleFiles, Texts.profileTabTitleLinks]
                    delegate: Item {
                        id: tab
                        required property int index
                        required property string modelData
                        readonly property bool selected: screen.search.currentTab === index
                        objectName: "searchTab" + index
                        width: label.implicitWidth + 30
                        height: bar.height
                        activeFocusOnTab: true
                        Keys.onReturnPressed: screen.search.selectTab(index)
                        Keys.onEnterPressed: screen.search.selectTab(index)
                        Keys.onSpacePressed: screen.search.selectTab(index)
                        Keys.onLeftPressed: tab.nextItemInFocusChain(false).forceActiveFocus()
                        Keys.onRightPressed: tab.nextItemInFocusChain(true).forceActiveFocus()
                        Text {
                            id: label
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 13
                            text: tab.modelData
                            textFormat: Text.PlainText
                            font: Theme.textTheme.titleSmall.font
                            color: tab.selected ? Theme.navigationSelected
                                                : Theme.navigationUnselected
                        }
                        Rectangle {
                            visible: tab.selected
                            anchors.top: label.bottom
                            anchors.topMargin: 4
                            anchors.horizontalCenter: label.horizontalCenter
                            width: label.implicitWidth
                            height: 2
                            color: Theme.primaryColor
                        }
                        FocusRing {
                            anchors.margins: 4
                            radius: 6
                        }
                        TapHandler {
                            onTapped: screen.search.selectTab(tab.index)
                        }
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
        }
    }
    Item {
        id: pages
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        SearchResultsList {
            objectName: "messagesPage"
            anchors.fill: parent
            visible: screen.search.currentTab === GlobalSearchState.MessagesTab
            model: screen.search.messages
            search: screen.search.searchText
            lines: 2
            avatarOf: id => screen.connector.avatarOf(id)
            onOpened: row => screen.search.openResult(GlobalSearchState.MessagesTab, row)
        }
        MediaGrid {
            anchors.fill: parent
            anchors.topMargin: 2
            visible: screen.search.currentTab === GlobalSearchState.MediaTab
                     && screen.search.gridShown
            grid: screen.search.grid
        }
        SearchResultsList {
            objectName: "mediaPage"
            anchors.fill: parent
            visible: screen.search.currentTab === GlobalSearchState.MediaTab
                     && !screen.search.gridShown
            model: screen.search.media
            search: screen.search.searchText
            lines: 2
            avatarOf: id => screen.connector.avatarOf(id)
            onOpened: row => screen.search.openResult(GlobalSearchState.MediaTab, row)
        }
        SearchResultsList {
            objectName: "filesPage"
            anchors.fill: parent
            visible: screen.search.currentTab === GlobalSearchState.FilesTab
            model: screen.search.files
            search: screen.search.searchText
            lines: 2
            avatarOf: id => screen.connector.avatarOf(id)
            onOpened: row => screen.search.openResult(GlobalSearchState.FilesTab, row)
        }
        SearchResultsList {
            objectName: "linksPage"
            anchors.fill: parent
            visible: screen.search.currentTab === GlobalSearchState.LinksTab
            model: screen.search.links
            search: screen.search.searchText
            lines: 2
            avatarOf: id => screen.connector.avatarOf(id)
            onOpened: row => screen.search.openResult(GlobalSearchState.LinksTab, row)
        }
        Text {
            objectName: "noResults"
            anchors.centerIn: parent
            visible: !screen.search.loading && screen.shownCount === 0
            text: Texts.noResults
            textFormat: Text.PlainText
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
        }
        AdaptiveLoadIndicator {
            objectName: "searchLoading"
            anchors.centerIn: parent
            visible: screen.search.loading
            size: 50
        }
    }
}
