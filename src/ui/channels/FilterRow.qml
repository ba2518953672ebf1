import QtQuick
import Vantrelux.Dialogs
import Vantrelux.Elements

// A label on the left and the choice on the right; the choice is disabled without items.
// `choose` is a method of a connector: it outlives this row, which the choice's dialog may see
// made anew (a dialog below another one is loaded again) before a choice is made.
Item {
    id: row
    property string label
    property string current
    property var items: []
    property var choose: null

    implicitHeight: 30
    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
        textFormat: Text.PlainText
    }
    SelectLinkButton {
        objectName: "selectLink"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: row.width / 2
        text: row.current.length > 0 ? row.current : Texts.selectButton
        items: row.items
        selectHandler: row.items.length > 0 ? row.choose : null
    }
}
