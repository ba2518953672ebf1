import QtQuick
import Vantrelux.Elements

// The bar of a page that may be left: a back arrow and the title.
Rectangle {
    id: bar
    property string title
    property bool canGoBack: true
    signal back

    width: parent ? parent.width : 0
    height: 48
    color: "transparent"
    Icon {
        id: arrow
        objectName: "backArrow"
        readonly property real radius: 8
        visible: bar.canGoBack
        activeFocusOnTab: visible
        Keys.onReturnPressed: bar.back()
        Keys.onEnterPressed: bar.back()
        Keys.onSpacePressed: bar.back()
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow_left_24"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.back()
        }
        FocusRing {}
    }
    Text {
        anchors.left: arrow.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.textTheme.titleLarge.color
        font: Theme.textTheme.titleLarge.font
        textFormat: Text.PlainText
    }
}
