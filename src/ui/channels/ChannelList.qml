import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The channels of the Subscribed or My tab, or its empty texts; pulling the list down past its
// top refreshes the channels.
Item {
    id: page
    required property ChannelsConnector connector
    required property int tab
    required property QtObject channels
    property var emptyTexts: []
    property bool refreshing: false
    readonly property int count: list.count

    Connections {
        target: page.connector
        function onRefreshEnded(tab, succeeded) {
            if (tab === page.tab)
                page.refreshing = false
        }
    }
    Column {
        objectName: "emptyTexts"
        visible: list.count === 0
        x: 20
        y: 20
        width: page.width - 40
        spacing: 10
        Repeater {
            model: page.emptyTexts
            delegate: Text {
                required property string modelData
                width: parent.width
                text: modelData
                wrapMode: Text.Wrap
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
                textFormat: Text.PlainText
            }
        }
    }
    AdaptiveLoadIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        visible: page.refreshing
        size: 30
    }
    ListView {
        id: list
        objectName: "channelList"
        anchors.fill: parent
        anchors.topMargin: page.refreshing ? 50 : 0
        clip: true
        model: page.channels
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: {
            if (contentY - originY < -60 && !page.refreshing) {
                page.refreshing = true
                page.connector.refresh(page.tab)
            }
        }
        delegate: ChannelEntry {
            width: list.width
            connector: page.connector
            tab: page.tab
        }
        ScrollAccelerator {
            flickable: list
            accelerate: page.connector.scrollAccel
        }
    }
}
