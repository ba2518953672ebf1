import QtQuick
import Vantrelux.Elements

// A line in the middle of the list: a day, the new-messages divider or a service message.
Rectangle {
    id: pill
    property alias text: label.text
    property real maxWidth: 400

    objectName: "serviceMessage"
    radius: 10
    color: Theme.withOpacity(Theme.colorScheme.background, 0.7)
    width: Math.min(label.implicitWidth, maxWidth - 20) + 20
    height: label.height + 8
    Text {
        id: label
        objectName: "serviceText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, pill.maxWidth - 20)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: Theme.textTheme.titleSmall.font
        color: Theme.textTheme.titleSmall.color
    }
}
