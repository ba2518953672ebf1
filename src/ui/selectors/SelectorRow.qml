import QtQuick
import Vantrelux.Elements

// A contact or group of a selector: its avatar and name, on the primary colour at 20 % while
// chosen; dimmed and deaf to taps when no more can be chosen.
Rectangle {
    id: row
    required property string contactId
    required property string alias
    required property color contactColor
    required property bool group
    required property bool selected
    required property bool enabled
    signal toggled(string id)

    objectName: "selectorRow"
    height: 56
    opacity: enabled ? 1 : 0.4
    color: selected ? Theme.withOpacity(Theme.primaryColor, 0.2) : "transparent"

    CustomAvatar {
        id: avatar
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        initials: row.alias.substring(0, 1).toUpperCase()
        backgroundColor: row.contactColor
    }
    Text {
        anchors.left: avatar.right
        anchors.leftMargin: 10
        anchors.right: check.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.alias
        elide: Text.ElideRight
        font: Theme.primaryTextTheme.bodyLarge.font
        color: Theme.primaryTextTheme.bodyLarge.color
        textFormat: Text.PlainText
    }
    Icon {
        id: check
        objectName: "selectorCheck"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        visible: row.selected
        name: "check_rounded_20"
        color: Theme.primaryColor
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 60
        width: parent.width - 60
        height: 1
        color: Theme.divider
    }
    // Names the row of this contact for the window's report.
    Item {
        objectName: "selectorRow_" + row.contactId
        anchors.centerIn: parent
    }
    TapHandler {
        enabled: row.enabled
        onTapped: row.toggled(row.contactId)
    }
    HoverHandler { cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
}
