import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The row "chatBackground": without a picture "Set custom background"; with one "Update custom
// background" and "Delete" in the error colour, which asks first. Setting one chooses a file
// and cuts it to the window's shape in the photo editor.
RowBox {
    id: item
    required property SettingsListConnector list
    property string highlight
    readonly property ChatBackgroundConnector background: list.makeChatBackgroundRow(item)

    objectName: "chatBackgroundItem"

    Column {
        width: parent.width
        Item {
            objectName: "chatBackgroundSet"
            width: parent.width
            height: 45
            activeFocusOnTab: item.background.canPick
            Keys.onReturnPressed: item.background.pick()
            Keys.onEnterPressed: item.background.pick()
            Keys.onSpacePressed: item.background.pick()
            FocusRing {}
            TextWithColoredSelection {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                fullText: item.background.hasBackground ? Texts.updateCustomBackground
                                                        : Texts.setCustomBackground
                search: item.highlight
                color: item.background.canPick ? Theme.textTheme.bodyMedium.color : Theme.hintText
            }
            MouseArea {
                anchors.fill: parent
                enabled: item.background.canPick
                cursorShape: Qt.PointingHandCursor
                onClicked: item.background.pick()
            }
        }
        Item {
            objectName: "chatBackgroundDelete"
            visible: item.background.hasBackground
            width: parent.width
            height: 45
            activeFocusOnTab: visible
            Keys.onReturnPressed: item.background.askDelete()
            Keys.onEnterPressed: item.background.askDelete()
            Keys.onSpacePressed: item.background.askDelete()
            FocusRing {}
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
