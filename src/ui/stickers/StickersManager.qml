import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The sticker manager: the service's packs ("Available") and the user's collection on two pages,
// chosen by the bar at the bottom or by swiping.
Rectangle {
    id: screen
    required property StickersManagerConnector connector
    signal done(var result)

    objectName: "stickersManager"
    color: Theme.scaffoldBackground
    radius: Theme.dialogRadius
    implicitWidth: 460
    implicitHeight: 640
    clip: true

    Component.onCompleted: connector.start()

    Appbar {
        id: bar
        titleText: Texts.stickersManager
        leadingHandler: () => screen.done(null)
    }

    component PackList: ListView {
        id: list
        required property StickersManagerConnector manager
        clip: true
        delegate: Component {
            StickerPackEntry {
                id: entry
                width: list.width
                onAddPressed: list.manager.add(entry.packId)
                onRemoveHeld: list.manager.remove(entry.packId)
                onRemoveTapped: list.manager.holdToDelete()
                onOpened: list.manager.openPack(entry.packId)
            }
        }
        ScrollAccelerator {
            flickable: list
        }
    }

    SwipeView {
        id: pages
        objectName: "stickerManagerPages"
        anchors.top: bar.bottom
        anchors.bottom: navigation.top
        width: parent.width
        clip: true
        currentIndex: screen.connector.tab
        onCurrentIndexChanged: screen.connector.tab = currentIndex

        Item {
            objectName: "availablePage"
            AdaptiveLoadIndicator {
                objectName: "availableLoading"
                anchors.centerIn: parent
                visible: screen.connector.loading
                size: 40
            }
            Text {
                anchors.centerIn: parent
                visible: screen.connector.availableEmpty
                text: Texts.noResults
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
            PackList {
                objectName: "availablePacks"
                manager: screen.connector
                anchors.fill: parent
                visible: !screen.connector.loading
                model: screen.connector.available
            }
        }
        Item {
            objectName: "collectionPage"
            Text {
                anchors.centerIn: parent
                visible: screen.connector.collectionEmpty
                text: Texts.noStickerPacks
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
            PackList {
                objectName: "collectionPacks"
                manager: screen.connector
                anchors.fill: parent
                model: screen.connector.collection
            }
        }
    }

    Rectangle {
        id: navigation
        objectName: "stickerManagerNavigation"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 60
        color: Theme.colorScheme.surface
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { icon: "shop_24", label: Texts.available },
                    { icon: "star_24", label: Texts.collection }
                ]
                delegate: Item {
                    id: item
                    required property var modelData
                    required property int index
                    readonly property bool selected: screen.connector.tab === index
                    objectName: "stickerManagerTab" + index
                    width: navigation.width / 2
                    height: navigation.height
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: item.modelData.icon
                            size: 24
                            color: item.selected ? Theme.navigationSelected : Theme.navigationUnselected
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: item.modelData.label
                            font: Theme.textTheme.labelSmall.font
                            color: item.selected ? Theme.navigationSelected : Theme.navigationUnselected
                            textFormat: Text.PlainText
                        }
                    }
                    TapHandler { onTapped: pages.currentIndex = item.index }
                }
            }
        }
    }
}
