import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Telephony

// The past telephone calls, newest first: a tap expands an entry, its menu calls the number
// again or removes the entry, the trash clears the history after a question.
Rectangle {
    id: screen
    required property CallHistoryConnector connector
    readonly property alias history: historyState

    objectName: "callHistory"
    color: Theme.scaffoldBackground

    CallHistoryState {
        id: historyState
        objectName: "callHistoryState"
        onCallRequested: (number, name) => screen.connector.callNumber(number, name)
        Component.onCompleted: load()
    }
    Appbar {
        id: bar
        titleText: Texts.callHistory
        leadingHandler: () => screen.connector.close()
        actions: [{ icon: "trash_24", onTap: () => question.visible = true }]
    }
    AdaptiveLoadIndicator {
        anchors.centerIn: parent
        visible: !historyState.loaded
        size: 50
    }
    Text {
        objectName: "callHistoryEmpty"
        anchors.centerIn: parent
        visible: historyState.loaded && historyState.count === 0
        text: Texts.sipCallHistoryIsEmpty
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
        textFormat: Text.PlainText
    }
    ContextMenu {
        id: menu
        property int row: -1
        objectName: "callHistoryMenu"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        entryBuilder: () => [[
            { icon: "call_20", title: Texts.mediaMessageMarkCall, onTap: () => historyState.call(menu.row) },
            { icon: "timer_20", title: Texts.removeButton, onTap: () => historyState.remove(menu.row) }
        ]]
        ListView {
            id: list
            objectName: "callHistoryList"
            width: menu.width
            height: menu.height
            clip: true
            model: historyState.model
            delegate: Column {
                id: entry
                required property int index
                required property string title
                required property string subtitle
                required property string phone
                required property string price
                required property string iconName
                required property color iconColor
                required property bool expanded
                width: list.width
                Rectangle {
                    visible: entry.index > 0
                    width: parent.width
                    height: 1
                    color: Theme.fieldBorder
                }
                CallInfoTile {
                    width: parent.width
                    title: entry.title
                    subtitle: entry.subtitle
                    phone: entry.phone
                    price: entry.price
                    iconName: entry.iconName
                    iconColor: entry.iconColor
                    expanded: entry.expanded
                    onTapped: historyState.tap(entry.index)
                    onMoreRequested: (x, y) => {
                        menu.row = entry.index
                        const at = mapToItem(menu, x, y)
                        menu.openAt(at.x, at.y)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (point) => {
                            menu.row = entry.index
                            const at = parent.mapToItem(menu, point.position.x, point.position.y)
                            menu.openAt(at.x, at.y)
                        }
                    }
                }
            }
        }
    }
    // The question before the history goes.
    Rectangle {
        id: question
        objectName: "callHistoryQuestion"
        visible: false
        anchors.fill: parent
        color: "#80000000"
        MouseArea {
            anchors.fill: parent
            onClicked: question.visible = false
        }
        Rectangle {
            anchors.centerIn: parent
            width: 360
            height: 160
            radius: Theme.dialogRadius
            color: Theme.dialogBackground
            MouseArea { anchors.fill: parent }
            Text {
                x: 20
                y: 20
                width: parent.width - 40
                wrapMode: Text.WordWrap
                text: Texts.callHistoryClearingQuestion
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
                textFormat: Text.PlainText
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                spacing: 24
                Text {
                    objectName: "callHistoryCancel"
                    text: Texts.cancelButton
                    font: Theme.textTheme.labelLarge.font
                    color: Theme.primaryColor
                    textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: question.visible = false
                    }
                }
                Text {
                    objectName: "callHistoryConfirm"
                    text: Texts.removeButton
                    font: Theme.textTheme.labelLarge.font
                    color: Theme.colorScheme.error
                    textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            historyState.clearAll()
                            question.visible = false
                        }
                    }
                }
            }
        }
    }
}
