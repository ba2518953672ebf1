import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The profile of a group: the bar with the back arrow and the edit menu, the header, the
// chat-settings rows (or the invitation's answers), then the tab bar with the members first.
Rectangle {
    id: screen
    required property GroupProfileConnector connector
    readonly property GroupProfileState profile: connector.profile
    readonly property bool collapsed: screen.profile.isAppBarCollapsed(flick.contentY)
    readonly property real inset: width * 0.1

    objectName: "groupProfile"
    color: Theme.scaffoldBackground

    Flickable {
        id: flick
        objectName: "profileScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            width: flick.width
            Item { width: 1; height: 56 }
            ProfileHeader {
                id: headerView
                x: screen.inset
                width: parent.width - 2 * screen.inset
                header: screen.profile.header
                info: screen.profile.info
                bottomButtons: screen.profile.bottomButtons
                bottomButtonHandler: command => screen.profile.runBottomButton(command)
                windowHeight: screen.height
            }
            Item {
                visible: !screen.profile.hasEntity
                width: 1
                height: 1
            }
            Repeater {
                model: screen.profile.hasEntity ? screen.profile.rows : []
                delegate: ProfileCard {
                    id: rowCard
                    required property var modelData
                    objectName: "row_" + modelData.row
                    x: screen.inset
                    width: page.width - 2 * screen.inset
                    isFirst: modelData.isFirst
                    isLast: modelData.isLast
                    hasFreeSpace: modelData.isLast
                    Loader {
                        width: parent.width
                        sourceComponent: {
                            switch (rowCard.modelData.row) {
                            case "acceptInvite": return acceptRow
                            case "rejectInvite": return rejectRow
                            case "leave": return leaveRow
                            case "notifications": return notificationsRow
                            case "allChatSettings": return expandRow
                            case "setBackground": return setBackgroundRow
                            case "deleteBackground": return deleteBackgroundRow
                            case "lifetime": return lifetimeRow
                            case "clearHistory": return clearHistoryRow
                            }
                            return null
                        }
                    }
                }
            }
            Item {
                id: tabBarSlot
                width: parent.width
                height: 55
            }
            ProfileCard {
                x: screen.inset
                width: page.width - 2 * screen.inset
                isLast: true
                hasHorizontalPadding: false
                GroupMembersView {
                    visible: screen.profile.currentTab === 0
                    width: parent.width
                    profile: screen.profile
                }
                ProfileTabsView {
                    visible: screen.profile.currentTab > 0
                    width: parent.width
                    tabs: screen.profile.tabs
                }
            }
        }
    }

    // Follows the page until it reaches the top, then stays there.
    RoundedBox {
        id: tabBar
        objectName: "profileTabBar"
        x: screen.inset
        y: Math.max(56, tabBarSlot.y - flick.contentY)
        width: screen.width - 2 * screen.inset
        height: 55
        color: Theme.colorScheme.surface
        topLeftRadius: 10
        topRightRadius: 10
        Row {
            x: 10
            y: 5
            Repeater {
                model: screen.profile.tabTitles
                delegate: Item {
                    id: tab
                    required property int index
                    required property string modelData
                    readonly property bool selected: screen.profile.currentTab === index
                    objectName: "tab" + index
                    width: label.implicitWidth + 30
                    height: 45
                    Text {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        text: tab.modelData
                        textFormat: Text.PlainText
                        font: Theme.textTheme.titleSmall.font
                        color: tab.selected ? Theme.navigationSelected : Theme.navigationUnselected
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
                    MouseArea {
                        anchors.fill: parent
                        onClicked: screen.profile.selectTab(tab.index)
                    }
                }
            }
        }
    }

    Appbar {
        objectName: "profileAppbar"
        decoration: Component {
            Rectangle {
                color: screen.collapsed ? (Theme.colorScheme.primaryContainer.a > 0
                                           ? Theme.colorScheme.primaryContainer
                                           : Theme.colorScheme.primary)
                                        : "transparent"
            }
        }
        titleText: screen.collapsed ? screen.profile.alias : ""
        leadingHandler: () => screen.connector.close()
        actions: [{ component: editButton }]
    }

    Component {
        id: editButton
        ContextMenu {
            objectName: "editMenu"
            opacity: screen.profile.editable ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            openOnPrimaryPress: true
            keyboardOpens: true
            animated: true
            beforeOpen: () => {
                flick.contentY = 0
                return screen.profile.editable && screen.profile.header.topButtons.length > 0
            }
            entryBuilder: () => screen.profile.header.topButtons.map(group => group.map(c => ({
                key: c.command,
                icon: c.icon,
                title: c.title,
                onTap: () => screen.profile.header.runCommand(c.command)
            })))
            Item {
                width: 44
                height: 44
                Icon {
                    anchors.centerIn: parent
                    name: "edit_24"
                }
            }
        }
    }

    Component {
        id: notificationsRow
        Item {
            height: 45
            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.notifications
                textFormat: Text.PlainText
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
            }
            CustomSwitch {
                objectName: "notificationsSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: screen.profile.hasNotifications
                enabled: !screen.profile.muteToggling
                onToggled: value => screen.profile.setNotifications(value)
            }
        }
    }
    Component {
        id: expandRow
        SelectableTitledItem {
            title: Texts.allChatSettings
            tapHandler: () => screen.profile.expandSettings()
        }
    }
    Component {
        id: setBackgroundRow
        SelectableTitledItem {
            opacity: screen.profile.editable ? 1 : 0.5
            title: screen.profile.hasCustomBackground ? Texts.updateCustomBackground
                                                      : Texts.setCustomBackground
            showArrow: false
            tapHandler: screen.profile.editable ? () => screen.profile.setBackground() : null
        }
    }
    Component {
        id: deleteBackgroundRow
        SelectableTitledItem {
            title: Texts.deleteCustomBackground
            titleColor: Theme.colorScheme.error
            showArrow: false
            tapHandler: screen.profile.editable ? () => screen.profile.deleteBackground() : null
        }
    }
    Component {
        id: lifetimeRow
        SelectableTitledItem {
            title: Texts.clearHistoryOlderThan
            value: screen.profile.lifetimeValue
            tapHandler: screen.profile.editable ? () => screen.profile.showLifetimePicker() : null
        }
    }
    Component {
        id: clearHistoryRow
        SelectableTitledItem {
            title: Texts.clearHistory
            titleColor: Theme.colorScheme.error
            showArrow: false
            tapHandler: screen.profile.editable ? () => screen.profile.clearHistory() : null
        }
    }
    Component {
        id: leaveRow
        SelectableTitledItem {
            objectName: "leaveRow"
            title: screen.profile.leaveText
            titleColor: Theme.colorScheme.error
            showArrow: false
            tapHandler: screen.profile.editable ? () => screen.profile.leaveOrRemove() : null
        }
    }
    Component {
        id: acceptRow
        ColoredButton {
            objectName: "acceptInviteButton"
            text: Texts.acceptInviteButton
            pressHandler: screen.profile.accepting ? null : () => screen.profile.acceptInvite()
        }
    }
    Component {
        id: rejectRow
        CancelButton {
            objectName: "rejectInviteButton"
            text: Texts.rejectButton
            pressHandler: () => screen.profile.rejectInvite()
        }
    }
}
