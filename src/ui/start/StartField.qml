import QtQuick
import Vantrelux.Elements

// A one-line field of the start forms: text centred, a hint while empty.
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
        color: Theme.primaryTextTheme.bodyLarge.color
        font: Theme.primaryTextTheme.bodyLarge.font
        cursorDelegate: Rectangle {
            width: 2
            color: input.color
            visible: input.cursorVisible
        }
        echoMode: field.obscured ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        selectByMouse: false
        clip: true
    }
    Text {
        anchors.centerIn: parent
        visible: input.text.length === 0
        text: field.hint
        color: Theme.hintText
        font: Theme.primaryTextTheme.bodyLarge.font
        textFormat: Text.PlainText
    }
}
