import QtQuick
import Vantrelux.Elements

// A one-line field of the start forms: text centred, a hint while empty. Tab reaches it;
// Enter is the form's (its default button).
Rectangle {
    id: field
    property alias text: input.text
    property string hint
    property bool obscured: false
    property alias input: input
    property real leftInset: 0
    property real rightInset: 0

    width: parent ? parent.width : 200
    height: 46
    radius: 10
    color: Theme.colorScheme.primaryContainer

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 12 + field.leftInset
        anchors.rightMargin: 12 + field.rightInset
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignHCenter
        activeFocusOnTab: true
        color: Theme.primaryTextTheme.bodyLarge.color
        font: Theme.primaryTextTheme.bodyLarge.font
        cursorDelegate: Item {
            width: 2
            Rectangle {
                objectName: "cursor"
                // On an empty field the centred cursor would cut through the centred hint: it
                // stands just left of the hint instead. The field places the delegate itself.
                x: hintText.visible
                   ? Math.min(0, (input.width - hintText.implicitWidth) / 2 - 6
                                 - input.cursorRectangle.x)
                   : 0
                width: 2
                height: parent.height
                color: input.color
                visible: input.cursorVisible
            }
        }
        echoMode: field.obscured ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        selectByMouse: false
        clip: true
    }
    Text {
        id: hintText
        objectName: "hint"
        anchors.centerIn: input
        visible: input.text.length === 0 && input.preeditText.length === 0
        text: field.hint
        color: Theme.hintText
        font: Theme.primaryTextTheme.bodyLarge.font
        textFormat: Text.PlainText
    }
    FocusRing {
        target: input
    }
}
