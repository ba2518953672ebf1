import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Media

// "/channelList": the Subscribed, All and My tabs of channels, the catalogue's filter bar, and
// on the My tab the button that creates a channel.
Rectangle {
    id: screen
    required property ChannelsConnector connector

    function openCreator() {
        Dialogs.open("qrc:/Vantrelux/Channels/CreateChannelDisclaimer.qml",
                     { connector: screen.connector.newDisclaimer(),
                       creator: () => Dialogs.open("qrc:/Vantrelux/Channels/ChannelCreator.qml",
                                                   { connector: screen.connector.newCreator() }) })
    }

    objectName: "channelsScreen"
    color: Theme.scaffoldBackground
    Component.onCompleted: connector.start()

    Appbar {
        id: appbar
        titleText: Texts.drawerChannels
        actions: screen.connector.currentTab === ChannelsConnector.Subscribed
                 ? [{ icon: "plus_rounded_24", onTap: () => screen.connector.findToSubscribe() }]
                 : screen.connector.currentTab === ChannelsConnector.All
                   ? [{ icon: "search_24", onTap: () => screen.connector.findToView() },
                      { icon: "filter_24", onTap: () => screen.connector.toggleFilter() }]
                   : []
        onCloseRequested: screen.connector.close()
    }
    Column {
        id: bars
        anchors.top: appbar.bottom
        width: parent.width
        ChannelFilterBar {
            connector: screen.connector
        }
        CallStatusBar {
            visible: connector.shown
            connector: screen.connector.callBar
        }
        PlayerBarSlot {
            width: parent.width
            shown: screen.connector.playerShown
            playerId: screen.connector.audioId
            filePath: screen.connector.audioPath
        }
    }
    Item {
        id: pages
        objectName: "channelPages"
        anchors.top: bars.bottom
        anchors.bottom: navigation.top
        width: parent.width
        clip: true
        property real offset: screen.connector.currentTab * width
        property bool animate: false
        Behavior on offset {
            enabled: pages.animate
            NumberAnimation { duration: 200; easing.type: Easing.Linear }
        }
        ChannelList {
            objectName: "subscribedTab"
            x: -pages.offset
            width: pages.width
            height: pages.height
            connector: screen.connector
            tab: ChannelsConnector.Subscribed
            channels: screen.connector.subscriptions
            emptyTexts: [Texts.channelsEmptyList,
                         Texts.pressToSeeAll("\u201c" + Texts.channelListAll + "\u201d"),
                         Texts.pressToSeeMy("\u201c" + Texts.channelListMy + "\u201d")]
        }
        Item {
            objectName: "allTab"
            x: pages.width - pages.offset
            width: pages.width
            height: pages.height
            AdaptiveLoadIndicator {
                objectName: "catalogueLoading"
                anchors.centerIn: parent
                visible: !screen.connector.catalogueLoaded
                size: 50
            }
            ListView {
                id: catalogue
                objectName: "catalogue"
                anchors.fill: parent
                visible: screen.connector.catalogueLoaded && count > 0
                clip: true
                model: screen.connector.all
                property real lastY: 0
                function report() {
                    const last = indexAt(width / 2, contentY + height - 1)
                    screen.connector.catalogueScrolled(last >= 0 ? last : count - 1)
                }
                onContentYChanged: {
                    if (dragging)
                        screen.connector.catalogueDragged(lastY - contentY)
                    lastY = contentY
                    report()
                }
                onCountChanged: Qt.callLater(report)
                onHeightChanged: Qt.callLater(report)
                delegate: ChannelEntry {
                    width: catalogue.width
                    connector: screen.connector
                    tab: ChannelsConnector.All
                }
                footer: Item {
                    objectName: "catalogueFooter"
                    width: catalogue.width
                    height: 50
                    AdaptiveLoadIndicator {
                        anchors.centerIn: parent
                        visible: screen.connector.loadStatus === "loading"
                        size: 50
                    }
                    Text {
                        objectName: "catalogueFooterText"
                        anchors.centerIn: parent
                        width: parent.width - 20
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        visible: text.length > 0
                        text: screen.connector.loadStatus === "noMore" ? Texts.channelListNoMore
                              : screen.connector.loadStatus === "failed" ? Texts.listViewLoadFail
                              : ""
                        font: Theme.textTheme.bodySmall.font
                        color: Theme.textTheme.bodySmall.color
                        textFormat: Text.PlainText
                    }
                }
                Connections {
                    target: screen.connector
                    function onScrollCatalogueToTop() {
                        catalogue.positionViewAtBeginning()
                    }
                }
                ScrollAccelerator {
                    flickable: catalogue
                    accelerate: screen.connector.scrollAccel
                }
            }
        }
        ChannelList {
            objectName: "myTab"
            x: 2 * pages.width - pages.offset
            width: pages.width
            height: pages.height
            connector: screen.connector
            tab: ChannelsConnector.My
            channels: screen.connector.my
            emptyTexts: [Texts.channelsEmptyList,
                         Texts.pressToCreateChannel("\u201c" + Texts.create + "\u201d")]
        }
    }
    ToolbarButton {
        objectName: "createChannelButton"
        keyboard: true
        visible: screen.connector.currentTab === ChannelsConnector.My
        anchors.right: parent.right
        anchors.bottom: navigation.top
        anchors.margins: 16
        circle: true
        size: 55
        asset: "plus_24"
        iconColor: Theme.iconOnPrimary
        backgroundColor: Theme.primaryColor
        tapHandler: () => screen.openCreator()
    }
    Rectangle {
        id: navigation
        objectName: "channelsNavigation"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        color: Theme.navigationBackground
        Row {
            anchors.fill: parent
            Repeater {
                model: [{ icon: "document_checked_20", label: Texts.channelListSubscriptions },
                        { icon: "list_rounded_20", label: Texts.channelListAll },
                        { icon: "microphone_waves_20", label: Texts.channelListMy }]
                delegate: Item {
                    id: navItem
                    required property var modelData
                    required property int index
                    readonly property color tint: screen.connector.currentTab === index
                                                  ? Theme.navigationSelected
                                                  : Theme.navigationUnselected
                    objectName: "channelsTab" + index
                    width: navigation.width / 3
                    height: navigation.height
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: navItem.modelData.icon
                            color: navItem.tint
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: navItem.modelData.label
                            font: Theme.textTheme.labelSmall.font
                            color: navItem.tint
                            textFormat: Text.PlainText
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            pages.animate = screen.connector.animatesTo(navItem.index)
                            screen.connector.tapTab(navItem.index)
                        }
                    }
                }
            }
        }
    }
}
