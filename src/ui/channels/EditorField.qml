import QtQuick
import Vantrelux.Elements

// An editor on the primary container colour without a border, its hint while empty, in the
// large body style. `accept(text)` gives the text it may hold (its length limit); when that
// differs from what was typed the field takes it with the caret at its end.
Rectangle {
    id: field
    property string hint
    property bool multiLine: false
    property int minLines: 1
    property int maxLines: 1
    property var accept: null
    property alias text: edit.text
    property alias input: edit
    readonly property real lineHeight: fontMetrics.height

    implicitHeight: Math.max(50, Math.min(Math.max(edit.contentHeight, minLines * lineHeight),
                                          maxLines > 0 ? maxLines * lineHeight
                                                       : edit.contentHeight) + 24)
    color: Theme.colorScheme.primaryContainer
    radius: 6
    FontMetrics {
        id: fontMetrics
        font: Theme.textTheme.bodyLarge.font
    }
    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: edit.contentHeight
        contentWidth: width
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        TextEdit {
            id: edit
            objectName: "editorInput"
            width: scroller.width
            wrapMode: field.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            selectionColor: Theme.selectionBackground
            selectByMouse: true
            activeFocusOnTab: true
            textFormat: TextEdit.PlainText
            Keys.onReturnPressed: event => event.accepted = !field.multiLine
            Keys.onEnterPressed: event => event.accepted = !field.multiLine
            onTextChanged: {
                if (!field.accept)
                    return
                const taken = field.accept(text)
                if (taken !== text) {
                    text = taken
                    cursorPosition = text.length
                }
            }
            onCursorRectangleChanged: {
                if (cursorRectangle.y < scroller.contentY)
                    scroller.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                    scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
            }
        }
    }
    Text {
        objectName: "editorHint"
        x: 12
        y: 12
        visible: edit.text.length === 0 && edit.preeditText.length === 0
        text: field.hint
        font: Theme.textTheme.bodyLarge.font
        color: Theme.hintText
        textFormat: Text.PlainText
    }
}
