import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Lists

// The left panel: the search row (not on Settings), the call bar, the pages Contacts, Chats and
// Settings, the callback requests tile, the navigation bar and the update tile.
Rectangle {
    id: panel
    required property ChatsConnector connector

    objectName: "chats"
    color: Theme.scaffoldBackground

    function menuGroups(serverId, chatsPage) {
        const groups = panel.connector.menuOf(serverId, chatsPage)
        const made = []
        for (let g = 0; g < groups.length; ++g) {
            const entries = []
            for (let e = 0; e < groups[g].length; ++e) {
                const entry = groups[g][e]
                entries.push({
                    icon: entry.icon,
                    title: entry.title,
                    onTap: () => panel.connector.runMenu(serverId, chatsPage, entry.command)
                })
            }
            made.push(entries)
        }
        return made
    }

    Item {
        id: searchRow
        objectName: "searchRow"
        x: 5
        width: parent.width - 5
        height: panel.connector.selectedTab === 2 ? 0 : 48
        visible: panel.connector.selectedTab !== 2

        TextInput {
            id: searchField
            objectName: "searchField"
            anchors.fill: parent
            anchors.leftMargin: 10
            verticalAlignment: TextInput.AlignVCenter
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            maximumLength: 50
            clip: true
            selectByMouse: true
            activeFocusOnTab: panel.connector.searchMode
            onTextEdited: panel.connector.setSearchText(text)
            Keys.onEscapePressed: {
                const hadText = text.length > 0
                panel.connector.escapeSearch()
                if (hadText)
                    text = ""
            }
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: searchField.text.length === 0 && panel.connector.searchMode
                text: Texts.search
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
            }
        }
        Rectangle {
            objectName: "searchLabel"
            anchors.fill: parent
            visible: !panel.connector.searchMode
            color: panel.color
            activeFocusOnTab: true
            Keys.onReturnPressed: panel.connector.openSearch()
            Keys.onEnterPressed: panel.connector.openSearch()
            Keys.onSpacePressed: panel.connector.openSearch()
            FocusRing {
                gap: -2
                radius: 4
            }
            Text {
                anchors.fill: parent
                anchors.leftMargin: 10
                verticalAlignment: Text.AlignVCenter
                text: Texts.search
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
            }
            TapHandler {
                onTapped: panel.connector.openSearch()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Connections {
            target: panel.connector
            function onSearchFocusRequested(focus) {
                if (focus) {
                    focusTimer.restart()
                } else {
                    searchField.focus = false
                }
            }
            function onSearchChanged() {
                if (panel.connector.searchText.length === 0)
                    searchField.text = ""
            }
        }
        Timer {
            id: focusTimer
            interval: 70
            onTriggered: searchField.forceActiveFocus()
        }
    }
    Loader {
        id: callBar
        objectName: "callBarBox"
        anchors.top: searchRow.bottom
        width: parent.width
        active: panel.connector.callBar.shown
        height: active ? 50 : 0
        sourceComponent: CallStatusBar {
            connector: panel.connector.callBar
        }
    }
    Item {
        id: pages
        anchors.top: callBar.bottom
        anchors.bottom: bottomArea.top
        width: parent.width
        clip: true

        ContactsPage {
            objectName: "contactsPage"
            anchors.fill: parent
            visible: panel.connector.selectedTab === 0
            connector: panel.connector
            menuGroups: panel.menuGroups
        }
        Item {
            objectName: "chatsPage"
            anchors.fill: parent
            visible: panel.connector.selectedTab === 1

            Text {
                objectName: "noResults"
                anchors.centerIn: parent
                visible: panel.connector.chatsEmpty
                text: Texts.noResults
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
            }
            ListView {
                id: chatList
                objectName: "chatList"
                anchors.fill: parent
                clip: true
                model: panel.connector.chats
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                // By keyboard: Tab comes in, the arrows move the current tile, Enter opens it.
                activeFocusOnTab: true
                keyNavigationEnabled: true
                currentIndex: 0
                highlightFollowsCurrentItem: false
                Keys.onReturnPressed: chatList.openCurrent()
                Keys.onEnterPressed: chatList.openCurrent()
                Keys.onSpacePressed: chatList.openCurrent()
                function openCurrent() {
                    const item = chatList.currentItem as Item
                    if (item)
                        panel.connector.tapChat(item.objectName.substring(4))
                }
                delegate: Item {
                    id: row
                    required property var model
                    required property int index
                    objectName: "row_" + row.model.serverId
                    width: chatList.width
                    height: tile.height + divider.height
                    Rectangle {
                        id: divider
                        x: 10
                        width: parent.width - 20
                        height: row.index > 0 ? 1 : 0
                        color: Theme.divider
                    }
                    ContextMenu {
                        anchors.top: divider.bottom
                        width: parent.width
                        height: tile.height
                        entryBuilder: () => panel.menuGroups(row.model.serverId, true)
                        ChatTile {
                            id: tile
                            width: row.width
                            connector: panel.connector
                            title: row.model.title
                            serverId: row.model.serverId
                            logo: row.model.logo
                            avatarId: row.model.avatarId
                            typing: row.model.typing
                            typingText: row.model.typingText
                            prefix: row.model.prefix
                            accent: row.model.accent
                            text: row.model.text
                            stateIcon: row.model.stateIcon
                            pinned: row.model.pinned
                            time: row.model.time
                            counter: row.model.counter
                            muted: row.model.muted
                            deliveryIcon: row.model.deliveryIcon
                            deliveryRead: row.model.deliveryRead
                            selected: row.model.selected
                            TapHandler {
                                acceptedButtons: Qt.LeftButton
                                onTapped: panel.connector.tapChat(row.model.serverId)
                            }
                        }
                    }
                    Rectangle {
                        objectName: "currentChat"
                        anchors.fill: parent
                        anchors.margins: 2
                        visible: chatList.activeFocus && row.ListView.isCurrentItem
                        color: "transparent"
                        radius: 6
                        border.width: 2
                        border.color: Theme.focusRing
                    }
                }
                Connections {
                    target: panel.connector
                    // The open chat moved: kept in view by its row, whatever the scale.
                    function onKeepInView(rowIndex) {
                        if (rowIndex === 0)
                            chatList.positionViewAtBeginning()
                        else
                            chatList.positionViewAtIndex(rowIndex, ListView.Contain)
                    }
                }
            }
        }
        // The settings column (its pages open on the right panel), made when the tab is first
        // chosen.
        Loader {
            id: settingsPage
            objectName: "settingsPage"
            anchors.fill: parent
            visible: panel.connector.selectedTab === 2
            onVisibleChanged: {
                if (!visible || status !== Loader.Null)
                    return
                const screens = Window.window ? Window.window.screens : null
                if (!screens)
                    return
                const page = "SettingsTopLevelConnector"
                settingsPage.setSource(screens.source(page),
                                       { "connector": screens.createPanel(page, settingsPage) })
            }
        }
    }
    Column {
        id: bottomArea
        anchors.bottom: parent.bottom
        width: parent.width

        Rectangle {
            objectName: "callbackTile"
            width: parent.width
            height: panel.connector.callbackTileShown ? 35 : 0
            clip: true
            color: Theme.divider
            Behavior on height {
                NumberAnimation { duration: 150 }
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    name: "call_missed_24"
                    color: Theme.primaryColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.callbackRequestDialogTitle
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                }
            }
            activeFocusOnTab: panel.connector.callbackTileShown
            Keys.onReturnPressed: panel.connector.showCallbackRequests()
            Keys.onEnterPressed: panel.connector.showCallbackRequests()
            Keys.onSpacePressed: panel.connector.showCallbackRequests()
            FocusRing {
                gap: -2
                radius: 4
            }
            TapHandler {
                onTapped: panel.connector.showCallbackRequests()
            }
        }
        Row {
            id: navigation
            objectName: "navigationBar"
            width: parent.width
            height: 48
            Repeater {
                model: [
                    { icon: "person_list_24", tooltip: Texts.contactListContacts },
                    { icon: "messages_dialog_24", tooltip: Texts.contactListChats },
                    { icon: "settings_24", tooltip: Texts.drawerSettings }
                ]
                delegate: Item {
                    id: item
                    required property var modelData
                    required property int index
                    objectName: "navItem" + index
                    width: navigation.width / 3
                    height: navigation.height
                    activeFocusOnTab: true
                    Keys.onReturnPressed: panel.connector.selectTab(item.index)
                    Keys.onEnterPressed: panel.connector.selectTab(item.index)
                    Keys.onSpacePressed: panel.connector.selectTab(item.index)
                    FocusRing {
                        gap: -4
                        radius: 4
                    }
                    Icon {
                        y: 5
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: item.modelData.icon
                        size: 28
                        color: panel.connector.selectedTab === item.index ? Theme.navigationSelected
                                                                          : Theme.navigationUnselected
                    }
                    TapHandler {
                        onTapped: {
                            item.forceActiveFocus()
                            panel.connector.selectTab(item.index)
                        }
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
        Rectangle {
            objectName: "updateTile"
            width: parent.width
            height: panel.connector.updateTileShown ? 35 : 0
            clip: true
            color: Theme.divider
            Behavior on height {
                NumberAnimation { duration: 150 }
            }
            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 50
                text: Texts.updateReady
                elide: Text.ElideRight
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
            }
            Icon {
                objectName: "updateDismiss"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "cross_16"
                activeFocusOnTab: panel.connector.updateTileShown
                Keys.onReturnPressed: panel.connector.dismissUpdate()
                Keys.onEnterPressed: panel.connector.dismissUpdate()
                Keys.onSpacePressed: panel.connector.dismissUpdate()
                FocusRing {}
                TapHandler {
                    onTapped: panel.connector.dismissUpdate()
                }
            }
        }
    }
}
