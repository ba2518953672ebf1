import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// Greets a new user and offers to share the user's id.
Rectangle {
    id: dialog
    property string userAlias
    signal share
    signal close

    objectName: "welcomeDialog"
    // The standard width of a dialog's frame.
    width: 460
    height: column.height + 40
    radius: 16
    color: Theme.dialogBackground
    // Shown, the dialog holds the keyboard: Tab goes to its first button and stays among its
    // two, the left panel's items around it notwithstanding.
    onVisibleChanged: {
        if (visible) {
            dialog.forceActiveFocus()
            return
        }
        // Hidden, it hands the keyboard back to the window, where Tab starts anew (an item out
        // of sight keeps the focus and leads Tab nowhere).
        for (let item = dialog.Window.activeFocusItem; item; item = item.parent) {
            if (item === dialog) {
                dialog.Window.contentItem.forceActiveFocus()
                break
            }
        }
    }
    Component.onCompleted: if (visible) dialog.forceActiveFocus()

    Column {
        id: column
        x: 15
        y: 20
        width: parent.width - 30
        spacing: (Window.height || 600) * 0.03
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "welcome_dialog_icon_24"
            size: 72
            color: Theme.primaryColor
        }
        BodyText {
            style: Theme.primaryTextTheme.headlineMedium
            maximumLineCount: 2
            text: Texts.welcomeMessage
            color: Theme.primaryColor
        }
        BodyText {
            style: Theme.textTheme.bodyLarge
            maximumLineCount: 5
            text: Texts.toStartCommunicatingMessage
        }
        StartButton {
            id: shareButton
            objectName: "shareButton"
            KeyNavigation.backtab: closeLink
            text: Texts.shareId
            onClicked: dialog.share()
        }
        Text {
            id: closeLink
            objectName: "closeButton"
            readonly property real radius: 6
            width: parent.width
            horizontalAlignment: Text.AlignRight
            activeFocusOnTab: true
            KeyNavigation.tab: shareButton
            Keys.onReturnPressed: dialog.close()
            Keys.onEnterPressed: dialog.close()
            Keys.onSpacePressed: dialog.close()
            text: Texts.closeButton
            color: Theme.icon
            font.pixelSize: 14
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.close()
            }
            FocusRing {
                anchors.fill: undefined
                anchors.right: parent.right
                anchors.rightMargin: -closeLink.radius
                anchors.verticalCenter: parent.verticalCenter
                width: closeLink.contentWidth + 2 * closeLink.radius
                height: closeLink.height + 6
            }
        }
    }
}
