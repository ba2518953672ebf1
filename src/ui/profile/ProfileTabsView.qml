import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The pages of the media, voice, files and links tabs: the load indicator until a page has
// loaded, "No results" for an empty one, else its grid or list.
Item {
    id: view
    required property ProfileTabs tabs
    readonly property var pages: [tabs.media, tabs.voices, tabs.files, tabs.links]
    readonly property ProfileTabModel page: pages[tabs.currentIndex]

    objectName: "profileTabsView"
    width: parent ? parent.width : 0
    implicitHeight: Math.max(200, content.implicitHeight + 20)

    AdaptiveLoadIndicator {
        objectName: "tabLoading"
        anchors.centerIn: parent
        visible: !view.page.loaded
        size: 50
    }
    Text {
        objectName: "tabNoResults"
        anchors.centerIn: parent
        visible: view.page.loaded && view.page.count === 0
        text: Texts.noResults
        textFormat: Text.PlainText
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
    }
    Item {
        id: content
        visible: view.page.loaded && view.page.count > 0
        y: 10
        width: parent.width
        implicitHeight: view.tabs.currentIndex === 0 ? grid.height : list.height

        MediaGrid {
            id: grid
            visible: view.tabs.currentIndex === 0
            width: parent.width
            fitContent: true
            grid: view.tabs.mediaGrid
        }
        Column {
            id: list
            objectName: "messageList"
            visible: view.tabs.currentIndex > 0
            width: parent.width
            Repeater {
                model: view.tabs.currentIndex > 0 ? view.page : null
                delegate: Item {
                    id: row
                    required property string text
                    required property string name
                    required property string messageId
                    required property var date
                    width: list.width
                    height: 56
                    Text {
                        x: 15
                        y: 8
                        width: parent.width - 30
                        text: row.name.length > 0 ? row.name : row.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.textTheme.bodyLarge.color
                    }
                    Text {
                        x: 15
                        y: 32
                        text: row.date ? Qt.formatDateTime(row.date, "dd.MM.yyyy hh:mm") : ""
                        textFormat: Text.PlainText
                        font: Theme.textTheme.bodySmall.font
                        color: Theme.textTheme.bodySmall.color
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        x: 15
                        width: parent.width - 30
                        height: 1
                        color: Theme.divider
                    }
                    Component.onCompleted: view.tabs.itemShown(view.tabs.currentIndex, messageId, 1)
                }
            }
        }
    }
}
