import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// A plain list of options: the chosen one has a check mark; a tap chooses and closes.
VxDialog {
    id: dialog
    required property SelectableListState listState

    objectName: "selectableListDialog"
    dialogState: listState

    DialogText {
        text: dialog.listState.title
        style: Theme.primaryTextTheme.titleLarge
    }
    ListView {
        objectName: "options"
        width: 320
        height: Math.min(contentHeight, 360)
        clip: true
        model: dialog.listState.options
        delegate: Item {
            id: option
            required property int index
            required property string modelData
            objectName: "option_" + index
            width: ListView.view.width
            height: 44
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: check.left
                anchors.verticalCenter: parent.verticalCenter
                text: option.modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
            }
            Icon {
                id: check
                visible: option.index === dialog.listState.selected
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "check_20"
                color: Theme.primaryColor
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.listState.choose(option.index)
            }
        }
    }
    buttons: [
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton.toUpperCase()
            pressHandler: () => dialog.cancel()
        }
    ]
}
