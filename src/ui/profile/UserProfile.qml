import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// The own profile: the avatar carousel (the kept avatars, then the page without one), the name
// with its editing, the connection status and the own id.
Rectangle {
    id: screen
    required property UserProfileConnector connector
    readonly property UserProfileState profile: connector.profile
    readonly property real inset: width * 0.1

    objectName: "userProfile"
    color: Theme.scaffoldBackground

    Column {
        x: screen.inset
        y: 56
        width: parent.width - 2 * screen.inset
        spacing: 10

        Item {
            objectName: "avatarCarousel"
            width: parent.width
            height: 190
            ListView {
                id: carousel
                // The chosen page stands in the middle, its neighbours beside it.
                anchors.fill: parent
                orientation: ListView.Horizontal
                interactive: false
                clip: true
                spacing: 10
                currentIndex: screen.profile.selectedIndex
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: (width - 180) / 2
                preferredHighlightEnd: (width + 180) / 2
                highlightMoveDuration: 200
                model: screen.profile.pages
                delegate: Item {
                    id: page
                    required property int index
                    required property string key
                    required property var avatar
                    required property bool isEmpty
                    readonly property bool selected: index === screen.profile.selectedIndex
                    objectName: "carouselPage_" + index + (selected ? "_selected" : "")
                    width: 180
                    height: 180
                    opacity: selected ? 1 : 0.45
                    ChamferImage {
                        visible: !page.isEmpty
                        anchors.centerIn: parent
                        width: page.selected ? 180 : 140
                        height: width
                        bytes: page.avatar
                        topLeftRadius: width / 2
                        topRightRadius: width / 2
                        bottomRightRadius: width / 2
                        bottomLeftRadius: 0
                    }
                    CustomAvatar {
                        visible: page.isEmpty
                        anchors.centerIn: parent
                        size: page.selected ? 180 : 140
                        initials: screen.profile.header.initials
                        hideStatus: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.profile.selectPage(page.index)
                        onDoubleClicked: screen.profile.openPage(page.index)
                    }
                }
            }
        }
        ProfileHeader {
            header: screen.profile.header
            info: screen.profile.info
            showsAvatar: false
            bottomButtons: [{ command: "qr", icon: "qr_24" }]
        }
        ProfileCard {
            objectName: "row_id"
            isFirst: true
            isLast: true
            Item {
                width: parent.width
                height: 34
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.vantreluxIdLabel
                    textFormat: Text.PlainText
                    font: Theme.textTheme.titleMedium.font
                    color: Theme.textTheme.titleMedium.color
                }
                Text {
                    objectName: "ownId"
                    anchors.right: arrow.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width * 0.6)
                    text: screen.profile.visualId
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                }
                Icon {
                    id: arrow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_right_simple_20"
                }
            }
        }
    }

    Appbar {
        objectName: "profileAppbar"
        leadingHandler: () => screen.connector.close()
        actions: [{ component: editButton }]
    }
    Component {
        id: editButton
        ContextMenu {
            objectName: "editMenu"
            opacity: screen.profile.editable ? 1 : 0.4
            openOnPrimaryPress: true
            keyboardOpens: true
            animated: true
            beforeOpen: () => screen.profile.editable
                              && screen.profile.header.topButtons.length > 0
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
}
