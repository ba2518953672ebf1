import QtQuick
import Vantrelux.Elements

// A text drawn like a link: the primary text theme's medium body one weight step bolder, in
// `color` or else the primary colour, aligned right and cut with an ellipsis. Without a handler
// it keeps the style's own colour and takes no tap.
Item {
    id: link
    property string text
    // Space around the text; none when undefined.
    property var padding: undefined
    property var color: undefined
    property int textAlign: Text.AlignRight
    property var pressHandler: null
    readonly property real inset: padding !== undefined ? padding : 0
    readonly property textStyle style: Theme.primaryTextTheme.bodyMedium

    objectName: "linkButton"
    implicitWidth: label.implicitWidth + 2 * inset
    implicitHeight: label.implicitHeight + 2 * inset

    Text {
        id: label
        objectName: "linkLabel"
        anchors.fill: parent
        anchors.margins: link.inset
        text: link.text
        font.family: link.style.font.family
        font.pixelSize: link.style.font.pixelSize
        font.weight: Math.min(link.style.font.weight + 100, 900)
        color: !link.pressHandler ? link.style.color
                                  : (link.color !== undefined ? link.color : Theme.primaryColor)
        horizontalAlignment: link.textAlign
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    MouseArea {
        objectName: "linkArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (link.pressHandler) link.pressHandler()
    }
}
