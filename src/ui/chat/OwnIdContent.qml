import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The own-ID message: "Your ID:" and the id in the primary colour, and the button that copies
// it.
Column {
    id: ownId
    required property MessageContents contents
    property string value
    property real fontSize: 16
    property real maxWidth: 300

    objectName: "ownIdContent"
    spacing: 8
    bottomPadding: 5
    Text {
        objectName: "ownIdText"
        width: Math.min(implicitWidth, ownId.maxWidth)
        text: Texts.yourVantreluxIdLabel + " " + ownId.value
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        font.family: Theme.textTheme.bodyLarge.font.family
        font.pixelSize: ownId.fontSize
        color: Theme.primaryColor
    }
    ColoredButton {
        objectName: "copyIdButton"
        text: (Texts.copyButton + " " + Texts.vxId).toUpperCase()
        pressHandler: () => ownId.contents.copyOwnId(ownId.value)
    }
}
