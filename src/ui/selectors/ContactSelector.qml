import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Lists
import Vantrelux.Selectors

// The dialog that picks chats or people: the title bar, the search and sort bar, the list with
// multiple choice and, at the bottom, the kind's control (the hide-sender box or the comment)
// over the confirm button; a call's members selector has its guest-link row over the list.
// Confirming closes the dialog at once.
Rectangle {
    id: selector
    required property ContactSelectorConnector connector
    signal done(var result)

    readonly property bool forward: connector.kind === ContactSelectorConnector.Forward
    readonly property bool share: connector.kind === ContactSelectorConnector.Share
    readonly property bool sendLink: connector.kind === ContactSelectorConnector.SendLink

    objectName: "contactSelector"
    implicitWidth: 460
    implicitHeight: 640
    color: Theme.dialogBackground
    radius: Theme.dialogRadius
    clip: true

    Connections {
        target: selector.connector
        function onCloseRequested() { selector.done(true) }
    }

    Item {
        id: titleBar
        width: parent.width
        height: 56
        ToolbarButton {
            id: back
            objectName: "selectorBack"
            visible: !selector.sendLink
            anchors.left: parent.left
            anchors.leftMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            circle: true
            size: 44
            asset: "arrow_left_24"
            tapHandler: () => selector.done(null)
        }
        ColoredLogo {
            id: logo
            visible: selector.sendLink
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            size: 32
        }
        Text {
            objectName: "selectorTitle"
            anchors.left: selector.sendLink ? logo.right : back.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: selector.connector.title
            font: Theme.textTheme.titleLarge.font
            color: Theme.textTheme.titleLarge.color
            textFormat: Text.PlainText
        }
    }
    ToolBar {
        id: search
        anchors.top: titleBar.bottom
        width: parent.width
        bgColor: selector.color
        searchHint: selector.connector.searchHint
        sortByActivity: selector.connector.sortByActivity
        sortTapHandler: () => selector.connector.toggleSort()
        searchStopHandler: () => { search.text = "" }
        onTextChanged: selector.connector.searchText = search.text
    }
    ListView {
        id: list
        objectName: "selectorList"
        anchors.top: search.bottom
        anchors.bottom: bottom.top
        width: parent.width
        clip: true
        model: selector.connector.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The members selector of a call offers its guest link above the contacts.
        header: selector.connector.offersGuestLink ? guestLink : null
        delegate: SelectorRow {
            width: ListView.view.width
            onToggled: id => {
                search.field.focus = false
                selector.connector.toggle(id)
            }
        }
    }
    Component {
        id: guestLink
        GuestLinkButton {
            width: ListView.view.width
            connector: selector.connector
        }
    }
    Column {
        id: bottom
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 15
        spacing: 10
        AdaptiveLoadIndicator {
            visible: selector.connector.loading
            anchors.horizontalCenter: parent.horizontalCenter
            size: 50
        }
        CustomCheckBox {
            objectName: "hideSenderBox"
            visible: selector.forward && !selector.connector.loading
            width: parent.width - 30
            value: selector.connector.hideSender
            label: Texts.hideIdInForward
            onTapped: selector.connector.toggleHideSender()
        }
        ScrollView {
            visible: selector.share && !selector.connector.loading
            width: parent.width - 30
            height: Math.min(comment.implicitHeight, 100)
            TextArea {
                id: comment
                objectName: "shareComment"
                placeholderText: Texts.sendCommentHint
                wrapMode: TextEdit.Wrap
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
                text: selector.connector.comment
                onTextChanged: {
                    if (text !== selector.connector.comment) {
                        selector.connector.comment = text
                        if (text !== selector.connector.comment) {
                            text = selector.connector.comment
                            cursorPosition = text.length
                        }
                    }
                }
            }
        }
        ColoredButton {
            objectName: "selectorConfirm"
            visible: !selector.connector.loading
            anchors.horizontalCenter: parent.horizontalCenter
            text: selector.connector.buttonText
            pressHandler: selector.connector.canConfirm ? () => selector.connector.confirm() : null
        }
    }
}
