import QtQuick
import Vantrelux.Elements

// A row with its title on the left, its value on the right and, when it can be tapped, an arrow.
Item {
    id: item
    property string title
    property string value
    property var tapHandler: null
    property bool showArrow: !!tapHandler
    property color titleColor: Theme.textTheme.bodyLarge.color

    width: parent ? parent.width : 0
    implicitHeight: Math.max(titleText.implicitHeight, valueText.implicitHeight) + 10

    MouseArea {
        anchors.fill: parent
        enabled: !!item.tapHandler
        cursorShape: item.tapHandler ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: item.tapHandler()
    }
    Text {
        id: titleText
        anchors.left: parent.left
        anchors.right: valueText.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: item.title
        textFormat: Text.PlainText
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        font: Theme.textTheme.bodyLarge.font
        color: item.titleColor
    }
    Text {
        id: valueText
        objectName: "selectableValue"
        anchors.right: item.showArrow ? arrow.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: item.value
        textFormat: Text.PlainText
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodySmall.color
    }
    Icon {
        id: arrow
        objectName: "selectableArrow"
        visible: item.showArrow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_right_simple_20"
    }
}
