import QtQuick
import Vantrelux.Elements

// The one-line field of a dialog: the hint while empty, the text centred in the large body
// style, focused when first shown. `accept(text)` gives the text the field may hold (the dialog's
// length rule); the field shows what it gives back.
Item {
    id: field
    property string text
    property string hint
    property var accept: null
    property alias input: input

    objectName: "dialogTextField"
    width: parent ? parent.width : 300
    height: 48

    TextInput {
        id: input
        objectName: "dialogInput"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        text: field.text
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
        selectionColor: Theme.selectionBackground
        selectByMouse: true
        activeFocusOnTab: true
        clip: true
        opacity: enabled ? 1 : 0.5
        Component.onCompleted: forceActiveFocus()
        onTextEdited: {
            const taken = field.accept ? field.accept(text) : text
            if (taken !== text)
                text = taken
            field.text = taken
        }
    }
    Text {
        objectName: "dialogHint"
        anchors.centerIn: input
        visible: input.text.length === 0 && input.preeditText.length === 0
        text: field.hint
        font: Theme.textTheme.bodyLarge.font
        color: Theme.hintText
        textFormat: Text.PlainText
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: input.activeFocus ? 2 : 1
        color: input.activeFocus ? Theme.fieldBorderFocused : Theme.fieldBorder
    }
}
