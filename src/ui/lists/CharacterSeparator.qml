import QtQuick
import Vantrelux.Elements

// The letter bar between the groups of the contacts page.
Rectangle {
    property string letter

    objectName: "characterSeparator"
    width: parent ? parent.width : 300
    height: 24
    color: Theme.divider
    Text {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: parent.letter
        textFormat: Text.PlainText
        font: Theme.textTheme.bodyMedium.font
        color: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary
                                                : Theme.colorScheme.secondary
    }
}
