import QtQuick
import Vantrelux.Elements

// Where the composer goes.
Rectangle {
    objectName: "composerPlaceholder"
    implicitHeight: 50
    color: Theme.colorScheme.surface
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: 20
        text: Texts.sendMessageHint
        textFormat: Text.PlainText
        font: Theme.textTheme.bodyLarge.font
        color: Theme.hintText
    }
}
