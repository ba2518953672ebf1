import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Elements

// Questions and answers of the service: one opens at a time, the tapped one scrolls to the top.
Rectangle {
    id: screen
    required property FaqConnector connector

    objectName: "faq"
    color: Theme.scaffoldBackground

    Appbar {
        id: bar
        titleText: Texts.drawerFaq
    }
    AdaptiveLoadIndicator {
        anchors.centerIn: parent
        size: 50
        visible: !screen.connector.loaded
    }
    Loader {
        id: callBar
        anchors.top: bar.bottom
        width: parent.width
        active: screen.connector.loaded && screen.connector.callBar.shown
        height: active ? 50 : 0
        sourceComponent: CallStatusBar {
            connector: screen.connector.callBar
        }
    }
    ListView {
        id: list
        objectName: "faqList"
        visible: screen.connector.loaded
        anchors.top: callBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        clip: true
        model: screen.connector.items
        delegate: Item {
            id: item
            required property var modelData
            required property int index
            readonly property bool open: screen.connector.expandedIndex === index
            objectName: "faqItem"
            width: list.width
            height: box.height + (index === list.count - 1 ? 0 : 10)
            Rectangle {
                id: box
                width: parent.width
                height: content.height + 28
                radius: 16
                color: Theme.colorScheme.surface
                Column {
                    id: content
                    x: 10
                    y: 14
                    width: parent.width - 20
                    spacing: 14
                    Row {
                        width: parent.width
                        Text {
                            objectName: "faqQuestion"
                            width: parent.width - 20
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: item.modelData.question
                            font: Theme.textTheme.bodyLarge.font
                            color: item.open ? Theme.primaryColor : Theme.textTheme.bodyLarge.color
                        }
                        Icon {
                            name: item.open ? "arrow_down_simple_20" : "arrow_right_simple_20"
                        }
                    }
                    Text {
                        objectName: "faqAnswer"
                        visible: item.open
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: item.modelData.answer
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.textTheme.bodyLarge.color
                    }
                }
                TapHandler {
                    onTapped: {
                        screen.connector.toggle(item.index)
                        scrollTimer.index = item.index
                        scrollTimer.restart()
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
        Timer {
            id: scrollTimer
            property int index: 0
            interval: 50
            onTriggered: list.positionViewAtIndex(index, ListView.Beginning)
        }
    }
}
