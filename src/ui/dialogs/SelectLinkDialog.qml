import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// The choice list of a select-link button: one row of 40 per item, the current one on the
// inverse surface colour; a tap on a row chooses it and closes the dialog.
Rectangle {
    id: dialog
    property var items: []
    property string current
    property var selectHandler: null
    signal done(var result)

    objectName: "selectLinkDialog"
    implicitWidth: LinkButtons.dialogWidth()
    implicitHeight: LinkButtons.choiceListHeight(items.length, Window.height)
    color: Theme.dialogBackground
    radius: 16
    readonly property color selectedColor: Theme.colorScheme.inverseSurface.a > 0
                                           ? Theme.colorScheme.inverseSurface
                                           : Theme.colorScheme.onSurface

    ListView {
        id: list
        objectName: "choiceList"
        anchors.fill: parent
        topMargin: 16
        bottomMargin: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.items
        delegate: Rectangle {
            id: row
            required property string modelData
            required property int index
            readonly property bool selected: modelData === dialog.current
            objectName: "choiceRow"
            width: list.width
            height: LinkButtons.rowHeight()
            color: selected ? dialog.selectedColor : "transparent"
            Text {
                anchors.centerIn: parent
                width: parent.width - 20
                text: row.modelData
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (dialog.selectHandler)
                        dialog.selectHandler(row.index)
                    dialog.done(row.index)
                }
            }
        }
    }
    ScrollAccelerator {
        flickable: list
    }
}
