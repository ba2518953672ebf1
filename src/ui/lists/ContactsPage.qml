import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Lists

// The contacts page: telephony, add contact and create group on top, then the contacts under
// their letters with the letter index at the right (while nothing is searched) and the floating
// letter of the index's choice.
Item {
    id: page
    required property ChatsConnector connector
    property var menuGroups: null
    // The letter shown in the floating box; -1: none.
    property int selectedLetter: -1

    function selectLetter(index) {
        if (index === undefined || index < 0) {
            selectedLetter = -1
            return
        }
        if (index >= page.connector.letters.length)
            return
        selectedLetter = index
        const row = page.connector.letterRow(index)
        if (row >= 0)
            list.positionViewAtIndex(row, ListView.Beginning)
    }

    Column {
        id: entries
        width: parent.width
        MetaContact {
            objectName: "sipCall"
            width: parent.width
            icon: "call_24"
            title: Texts.sipTitle
            showArrow: false
            onTapped: page.connector.openSip()
            activeFocusOnTab: true
            Keys.onReturnPressed: page.connector.openSip()
            Keys.onEnterPressed: page.connector.openSip()
            Keys.onSpacePressed: page.connector.openSip()
            FocusRing {
                gap: -2
                radius: 4
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        MetaContact {
            objectName: "invite"
            width: parent.width
            icon: "add_contact_24"
            title: Texts.addContactTitle
            showArrow: false
            onTapped: page.connector.openAddContact()
            activeFocusOnTab: true
            Keys.onReturnPressed: page.connector.openAddContact()
            Keys.onEnterPressed: page.connector.openAddContact()
            Keys.onSpacePressed: page.connector.openAddContact()
            FocusRing {
                gap: -2
                radius: 4
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        MetaContact {
            objectName: "groupCreate"
            width: parent.width
            icon: "persons_24"
            title: Texts.drawerCreateChat
            showArrow: false
            onTapped: page.connector.openGroupCreator()
            activeFocusOnTab: true
            Keys.onReturnPressed: page.connector.openGroupCreator()
            Keys.onEnterPressed: page.connector.openGroupCreator()
            Keys.onSpacePressed: page.connector.openGroupCreator()
            FocusRing {
                gap: -2
                radius: 4
            }
        }
    }
    ListView {
        id: list
        objectName: "contactList"
        anchors.top: entries.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: page.connector.contacts
        // By keyboard: the arrows move over the contacts (the letter bars are passed over) and
        // Enter opens the current one.
        activeFocusOnTab: true
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        Keys.onUpPressed: list.step(-1)
        Keys.onDownPressed: list.step(1)
        Keys.onReturnPressed: list.openCurrent()
        Keys.onEnterPressed: list.openCurrent()
        Keys.onSpacePressed: list.openCurrent()
        onActiveFocusChanged: {
            if (activeFocus && (list.currentIndex < 0 || list.isSeparator(list.currentIndex)))
                list.step(1)
        }
        function isSeparator(index) {
            return page.connector.contactRowIsSeparator(index)
        }
        function step(direction) {
            for (let i = list.currentIndex + direction; i >= 0 && i < list.count; i += direction) {
                if (!list.isSeparator(i)) {
                    list.currentIndex = i
                    list.positionViewAtIndex(i, ListView.Contain)
                    return
                }
            }
        }
        function openCurrent() {
            const id = page.connector.contactRowServerId(list.currentIndex)
            if (id.length > 0)
                page.connector.tapContact(id)
        }
        delegate: Item {
            id: row
            required property var model
            required property int index
            objectName: row.model.separator ? "letter_" + row.model.letter
                                            : "contactRow_" + row.model.serverId
            width: list.width
            height: row.model.separator ? separator.height : contactBox.height + (row.model.divider ? 1 : 0)
            Rectangle {
                objectName: "currentContact"
                anchors.fill: parent
                anchors.margins: 2
                z: 10
                visible: list.activeFocus && row.index === list.currentIndex && !row.model.separator
                color: "transparent"
                radius: 6
                border.width: 2
                border.color: Theme.focusRing
            }
            CharacterSeparator {
                id: separator
                visible: row.model.separator
                letter: row.model.letter
            }
            Rectangle {
                visible: !row.model.separator && row.model.divider
                x: 10
                width: parent.width - 20
                height: 1
                color: Theme.divider
            }
            ContextMenu {
                id: contactBox
                visible: !row.model.separator
                y: row.model.divider ? 1 : 0
                width: parent.width
                height: 60
                entryBuilder: () => page.menuGroups(row.model.serverId, false)
                AbstractContact {
                    width: row.width
                    title: row.model.title
                    avatar: Component {
                        ContactAvatar {
                            avatarState: page.connector.avatarOf(row.model.serverId)
                        }
                    }
                    subtitle: Component {
                        Text {
                            topPadding: 10 / 3
                            text: row.model.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.textTheme.titleSmall.font
                            color: Theme.textTheme.titleSmall.color
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onTapped: tapDelay.restart()
                    }
                    Timer {
                        id: tapDelay
                        interval: 150
                        onTriggered: page.connector.tapContact(row.model.serverId)
                    }
                }
            }
        }
    }
    Item {
        id: index
        objectName: "letterIndex"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.top: list.top
        width: 40
        height: letters.height
        visible: page.connector.searchText.length === 0
        Column {
            id: letters
            width: 40
            Repeater {
                model: page.connector.letters
                delegate: Item {
                    id: letterItem
                    required property string modelData
                    width: 40
                    height: 20
                    Text {
                        x: 20
                        width: 20
                        height: 20
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: letterItem.modelData
                        font: Theme.primaryTextTheme.bodySmall.font
                        color: Theme.primaryTextTheme.bodySmall.color
                    }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                hideTimer.stop()
                page.selectLetter(Math.floor(mouse.y / 20))
            }
            onPositionChanged: mouse => {
                const k = Math.floor(mouse.y / 20)
                if (k !== page.selectedLetter)
                    page.selectLetter(k)
            }
            // A tap shows the letter for a second; the end of a drag hides it at once.
            onReleased: mouse => {
                if (mouse.wasHeld || Math.floor(mouse.y / 20) !== page.selectedLetter)
                    page.selectLetter(-1)
                else
                    hideTimer.restart()
            }
            onCanceled: page.selectLetter(-1)
        }
        Timer {
            id: hideTimer
            interval: 1000
            onTriggered: page.selectLetter(-1)
        }
    }
    Rectangle {
        objectName: "floatingLetter"
        visible: page.selectedLetter >= 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: list.top
        anchors.topMargin: 10
        width: 50
        height: 50
        radius: 16
        color: Theme.primaryColor
        Text {
            anchors.centerIn: parent
            text: page.selectedLetter >= 0 && page.selectedLetter < page.connector.letters.length
                  ? page.connector.letters[page.selectedLetter] : ""
            font: Theme.primaryTextTheme.titleLarge.font
            color: Theme.iconOnPrimary
        }
    }
}
