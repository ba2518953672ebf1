import QtQuick
import Vantrelux.Elements

// The settings search: one line, the hint "Search", at most `maximumLength` characters (more is
// refused), no border. Every change is handed on as typed.
Rectangle {
    id: search
    property alias text: input.text
    property int maximumLength: 50
    signal typed(string text)

    objectName: "settingsSearch"
    implicitHeight: 40
    radius: 10
    color: Theme.colorScheme.surface

    function focusField() {
        input.forceActiveFocus()
    }

    Icon {
        id: glass
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search_20"
    }
    TextInput {
        id: input
        objectName: "settingsSearchInput"
        anchors.left: glass.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        maximumLength: search.maximumLength
        clip: true
        font: Theme.textTheme.bodyMedium.font
        color: Theme.textTheme.bodyMedium.color
        selectionColor: Theme.selectionBackground
        onTextEdited: search.typed(text)
        Text {
            objectName: "settingsSearchHint"
            visible: input.text.length === 0
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.search
            font: Theme.textTheme.bodyMedium.font
            color: Theme.hintText
        }
    }
}
