import QtQuick
import Vantrelux.Elements

// The row of a pseudo-contact: a coloured logo, the title in the primary colour, cut with an
// ellipsis, and an arrow; the whole row calls `tapped`.
Rectangle {
    id: row
    property string icon
    property string title
    property real horizontalPadding: 10
    property real verticalPadding: 5
    property bool showArrow: true
    signal tapped

    objectName: "metaContact"
    implicitHeight: 40 + 2 * verticalPadding
    color: Theme.colorScheme.primaryContainer

    ColoredLogo {
        id: logo
        x: row.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        icon: row.icon
    }
    Text {
        anchors.left: logo.right
        anchors.leftMargin: 10
        anchors.right: arrow.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.textTheme.bodyLarge.font
        color: Theme.primaryColor
    }
    Item {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: row.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        width: row.showArrow ? 40 : 0
        height: 40
        Icon {
            anchors.centerIn: parent
            visible: row.showArrow
            name: "arrow_right_simple_20"
            color: Theme.primaryColor
        }
    }
    TapHandler {
        onTapped: row.tapped()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
