import QtQuick
import Vantrelux.Elements

// The search bar above lists that are chosen from: the search button (a back arrow while the
// field has the focus), the field and, when `sortTapHandler` is set, the sort button. Escape in the
// field gives up the focus and calls `searchStopHandler`.
Rectangle {
    id: bar
    property alias text: field.text
    property alias field: field
    property bool sortByActivity: false
    property var searchTapHandler: null
    property var searchStopHandler: null
    property var sortTapHandler: null
    property var bgColor: undefined
    property string searchHint: Texts.searchContact

    objectName: "toolBar"
    width: parent ? parent.width : 300
    height: 50
    color: bgColor !== undefined ? bgColor : Theme.scaffoldBackground

    function stop() {
        field.focus = false
        if (bar.searchStopHandler)
            bar.searchStopHandler()
    }

    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        ToolbarButton {
            objectName: "toolBarSearch"
            size: 44
            circle: true
            leftMargin: 0
            rightMargin: 0
            backgroundColor: "transparent"
            iconColor: Theme.primaryColor
            asset: field.activeFocus ? "arrow_left_24" : "search_24"
            tapHandler: () => {
                if (field.activeFocus)
                    bar.stop()
                else if (bar.searchTapHandler)
                    bar.searchTapHandler()
            }
        }
        TextInput {
            id: field
            objectName: "toolBarField"
            width: bar.width - 44 - (sort.visible ? 44 : 0) - 10
            height: 48
            verticalAlignment: TextInput.AlignVCenter
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            maximumLength: 50
            clip: true
            selectByMouse: true
            Keys.onEscapePressed: bar.stop()
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: field.text.length === 0
                text: bar.searchHint
                font: Theme.textTheme.bodyLarge.font
                color: Theme.hintText
            }
        }
        ToolbarButton {
            id: sort
            objectName: "toolBarSort"
            visible: bar.sortTapHandler !== null
            size: 44
            circle: true
            leftMargin: 0
            rightMargin: 0
            backgroundColor: "transparent"
            asset: bar.sortByActivity ? "sort_activity_24" : "sort_alphabetically_24"
            tapHandler: () => bar.sortTapHandler()
        }
    }
}
