import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The row "chatBackground": without a picture "Set custom background"; with one "Update custom
// background" and "Delete" in the error colour, which asks first. `pickImage` is the opener's
// image picker: it hands the chosen file to `onPicked`.
RowBox {
    id: item
    required property SettingsListConnector list
    property string highlight
    property var pickImage: null
    readonly property ChatBackgroundConnector background: list.makeChatBackgroundRow(item)

    objectName: "chatBackgroundItem"

    Column {
        width: parent.width
        Item {
            objectName: "chatBackgroundSet"
            width: parent.width
            height: 45
            TextWithColoredSelection {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                fullText: item.background.hasBackground ? Texts.updateCustomBackground
                                                        : Texts.setCustomBackground
                search: item.highlight
                color: item.pickImage ? Theme.textTheme.bodyMedium.color : Theme.hintText
            }
            MouseArea {
                anchors.fill: parent
                enabled: !!item.pickImage
                cursorShape: Qt.PointingHandCursor
                onClicked: item.pickImage(file => item.background.setFromFile(file))
            }
        }
        Item {
            objectName: "chatBackgroundDelete"
            visible: item.background.hasBackground
            width: parent.width
            height: 45
            TextWithColoredSelection {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                fullText: Texts.deleteButton
                search: item.highlight
                color: Theme.colorScheme.error
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: item.background.askDelete()
            }
        }
    }
}
