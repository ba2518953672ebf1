import QtQuick
import Vantrelux.Elements

// A number followed 5 to the right by a 16-pixel icon, both in the small body style's colour.
Row {
    id: pair
    property string number
    property string icon

    spacing: 5
    Text {
        objectName: "iconNumberText"
        anchors.verticalCenter: parent.verticalCenter
        text: pair.number
        font: Theme.textTheme.bodySmall.font
        color: Theme.textTheme.bodySmall.color
        textFormat: Text.PlainText
    }
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: pair.icon
        color: Theme.textTheme.bodySmall.color
    }
}
