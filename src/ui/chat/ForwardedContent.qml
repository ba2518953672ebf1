import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// A forwarded message: "Forwarded from" and the author's alias (or "Forwarded message"), then
// the forwarded content beside a bar in the subtext colour.
Column {
    id: forward
    required property MessageContents contents
    required property var view
    property bool mine: false
    property real maxWidth: 300
    property real availableWidth: 0
    property real fontSize: 16
    readonly property color subtext: mine ? Theme.colorScheme.secondary : Theme.icon

    objectName: "forwardedContent"
    spacing: 5
    Row {
        objectName: "forwardLine"
        spacing: 4
        Text {
            objectName: "forwardPrefix"
            text: forward.view.prefix || ""
            textFormat: Text.PlainText
            font: Theme.textTheme.titleSmall.font
            color: forward.subtext
        }
        Text {
            objectName: "forwardAuthor"
            visible: text.length > 0
            width: Math.min(implicitWidth, forward.maxWidth - x)
            text: forward.view.alias || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.primaryTextTheme.titleSmall.font
            color: forward.mine ? "white" : Theme.primaryColor
        }
    }
    Row {
        spacing: 8
        Rectangle {
            width: 2
            height: body.height
            color: forward.subtext
        }
        InnerContent {
            id: body
            contents: forward.contents
            view: forward.view
            mine: forward.mine
            maxWidth: forward.maxWidth - 10
            availableWidth: forward.availableWidth
            fontSize: forward.fontSize
        }
    }
}
