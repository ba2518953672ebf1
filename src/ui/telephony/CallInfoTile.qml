import QtQuick
import Vantrelux.Elements

// One past telephone call: its icon, the name or number, the date and duration, and while
// expanded the number and the price; the dots open the entry's menu.
Item {
    id: tile
    property string title
    property string subtitle
    property string phone
    property string price
    property string iconName
    property color iconColor
    property bool expanded: false
    signal tapped
    signal moreRequested(real x, real y)

    objectName: "callInfoTile"
    width: parent ? parent.width : 460
    height: 64 + details.height

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
    Icon {
        id: icon
        objectName: "callInfoIcon"
        x: 12
        y: 20
        name: tile.iconName
        size: 24
        color: tile.iconColor
    }
    Column {
        x: 52
        y: 12
        width: tile.width - 52 - 48
        Text {
            objectName: "callInfoTitle"
            width: parent.width
            elide: Text.ElideRight
            text: tile.title
            font: Theme.textTheme.titleMedium.font
            color: Theme.textTheme.titleMedium.color
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: tile.subtitle
            font: Theme.textTheme.bodyMedium.font
            color: Theme.textTheme.bodyMedium.color
            textFormat: Text.PlainText
        }
        Column {
            id: details
            clip: true
            width: parent.width
            height: tile.expanded ? implicitHeight : 0
            Behavior on height { NumberAnimation { duration: 150 } }
            TextWithColoredSelectionForLocale {
                objectName: "callInfoPhone"
                visible: tile.phone.length > 0
                width: parent.width
                height: 20
                message: value => Texts.phone(value)
                alias: tile.phone
                highlightColor: Theme.textTheme.titleSmall.color
            }
            TextWithColoredSelectionForLocale {
                objectName: "callInfoPrice"
                visible: tile.price.length > 0
                width: parent.width
                height: 20
                message: value => Texts.price(value)
                alias: tile.price
                highlightColor: Theme.textTheme.titleSmall.color
            }
        }
    }
    Icon {
        objectName: "callInfoMore"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 20
        name: Qt.platform.os === "osx" ? "points_horizontal_24" : "points_vertical_24"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onPressed: (mouse) => {
                const at = mapToItem(tile, mouse.x, mouse.y)
                tile.moreRequested(at.x, at.y)
            }
        }
    }
}
