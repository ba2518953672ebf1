import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// The rows of the chat from the bottom up (row 0, the newest, at the bottom). It opens at the
// new-messages divider (in the middle when the rows are taller than the view), else where the
// user last left the chat; it reports the rows it shows, which loads older pages near the top,
// and it jumps to a row with a short flash.
Item {
    id: area
    required property ConversationConnector connector
    property string highlightId
    signal replyRequested(string id)
    signal editRequested(string id)

    objectName: "messagesList"
    clip: true

    function jumpTo(row, alignment) {
        if (row < 0 || row >= list.count)
            return
        list.positionViewAtIndex(row, alignment >= 0.25 ? ListView.Center : ListView.Beginning)
        reportRows()
    }
    function reportRows() {
        if (list.count === 0)
            return
        const newest = list.indexAt(list.width / 2, list.contentY + list.height - 2)
        const oldest = list.indexAt(list.width / 2, list.contentY + 2)
        connector.reportVisibleRows(newest < 0 ? 0 : newest, oldest < 0 ? list.count - 1 : oldest)
    }
    function openAtStart() {
        const row = connector.initialRow()
        if (row <= 0) {
            list.positionViewAtBeginning()
        } else {
            list.forceLayout()
            const centred = connector.initialRowCentred() && list.contentHeight > list.height
            jumpTo(row, centred ? 0.5 : 0)
        }
        reportRows()
    }

    ListView {
        id: list
        objectName: "messagesListView"
        anchors.fill: parent
        verticalLayoutDirection: ListView.BottomToTop
        model: area.connector.messages
        cacheBuffer: 400
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        delegate: MessageRow {
            width: ListView.view.width
            availableWidth: area.connector.availableWidth
            fontSize: area.connector.messageTextSize
            contents: area.connector.contents
            highlighted: area.highlightId.length > 0 && area.highlightId === entryId
            onQuoteTapped: id => area.connector.goToMessageId(id)
            onReplyRequested: id => area.replyRequested(id)
            onEditRequested: id => area.editRequested(id)
            selection: area.connector.selection
            onMenuRequested: (id, item, x, y) => messageMenu.openFor(id, item, x, y)
        }
        onContentYChanged: Qt.callLater(area.reportRows)
        onCountChanged: Qt.callLater(area.reportRows)
        onHeightChanged: Qt.callLater(area.reportRows)
    }
    ToolbarButton {
        id: toNewest
        objectName: "jumpToNewest"
        keyboard: true
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        circle: true
        size: 40
        asset: "arrow_down_simple_20"
        backgroundColor: Theme.colorScheme.surface
        visible: list.count > 0 && list.indexAt(list.width / 2, list.contentY + list.height - 2) > 0
        tapHandler: () => list.positionViewAtBeginning()
    }
    MessageMenu {
        id: messageMenu
        selection: area.connector.selection
    }
    // The menu by keyboard (the menu key, Shift+F10): that of the first selected message, else of
    // the newest one shown.
    function openMenuByKeyboard() {
        const selected = area.connector.selection.firstSelectedId()
        let row = selected.length > 0 ? area.connector.messages.rowOfMessage(selected) : -1
        if (row < 0) {
            const newest = list.indexAt(list.width / 2, list.contentY + list.height - 2)
            for (row = Math.max(newest, 0); row < list.count; ++row) {
                if (area.connector.selection.hasMenu(area.connector.messages.entryIdAt(row)))
                    break
            }
        }
        const item = list.itemAtIndex(row)
        if (!item)
            return
        messageMenu.openFor(area.connector.messages.entryIdAt(row), item, item.width / 2, item.height / 2)
    }
    Timer {
        id: flash
        interval: 150
        onTriggered: area.highlightId = ""
    }
    Connections {
        target: area.connector
        function onJumpRequested(row, alignment) {
            area.jumpTo(row, alignment)
            area.highlightId = area.connector.messages.entryIdAt(row)
            flash.restart()
        }
        function onChatChanged() { settle.restart() }
    }
    // The rows take their heights once the panel's width is known: the list is placed when they
    // have settled.
    Timer {
        id: settle
        interval: 30
        onTriggered: area.openAtStart()
    }
    Component.onCompleted: settle.start()
}
