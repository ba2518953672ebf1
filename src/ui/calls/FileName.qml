import QtQuick
import Vantrelux.Calls
import Vantrelux.Elements

// A file name whose base name is cut with an ellipsis first, so that its extension stays seen.
Row {
    id: fileName
    property string name
    property font baseFont: Theme.primaryTextTheme.bodyMedium.font
    property font extensionFont: Theme.primaryTextTheme.bodyMedium.font
    property color color: Theme.primaryTextTheme.bodyMedium.color
    readonly property string extension: CallElements.fileExtension(name)

    objectName: "fileName"
    width: parent ? parent.width : implicitWidth

    Text {
        objectName: "fileNameBase"
        width: Math.min(implicitWidth, fileName.width - extensionText.width)
        text: CallElements.fileBase(fileName.name)
        font: fileName.baseFont
        color: fileName.color
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Text {
        id: extensionText
        objectName: "fileNameExtension"
        visible: fileName.extension !== ""
        width: visible ? Math.min(implicitWidth, fileName.width) : 0
        text: fileName.extension
        font: fileName.extensionFont
        color: fileName.color
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}
