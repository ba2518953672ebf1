import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The page of a SELECT item: one row per option title (those holding the search text while
// one is set), the stored one with a check mark. Choosing one stores it and closes the page.
Column {
    id: options
    required property SettingsListConnector list

    objectName: "selectableList"

    Repeater {
        model: options.list.optionTitles
        delegate: RowBox {
            id: option
            required property int index
            required property string modelData
            readonly property bool selected: modelData === options.list.valueTitle
            objectName: "option_" + index
            width: options.width
            activeFocusOnTab: true
            Keys.onReturnPressed: options.list.chooseOption(option.index)
            Keys.onEnterPressed: options.list.chooseOption(option.index)
            Keys.onSpacePressed: options.list.chooseOption(option.index)
            isFirst: index === 0
            isLast: index === options.list.optionTitles.length - 1
            TextWithColoredSelection {
                anchors.left: parent.left
                anchors.right: check.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                fullText: option.modelData
                search: options.list.filter
            }
            Icon {
                id: check
                objectName: "optionCheck"
                visible: option.selected
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "check_20"
                color: Theme.primaryColor
            }
            Rectangle {
                visible: !option.isLast
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -option.padBottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: options.list.chooseOption(option.index)
            }
            FocusRing {
                target: option
                gap: 0
            }
        }
    }
}
