import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// A settings list: the views above it (`leading`), then the rows of its item, or the options
// of a SELECT item, or the messages of a LIST item; the whole scrolls. A page of an item is
// inset by 5% of the window's width on each side.
Flickable {
    id: flick
    required property SettingsListConnector list
    default property alias leading: leadingColumn.data
    readonly property real inset: list.showsItem && Window.window ? Window.window.width * 0.05 : 0
    readonly property Item focused: Window.activeFocusItem

    // A row that takes the keyboard focus is scrolled into view.
    function showFocused() {
        let inside = false
        for (let item = flick.focused; item; item = item.parent) {
            if (item === column) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = flick.focused.mapToItem(column, 0, 0).y
        const bottom = top + flick.focused.height
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height,
                                      Math.max(0, flick.contentHeight - flick.height))
    }
    onFocusedChanged: showFocused()

    objectName: "settingsList"
    contentWidth: width
    contentHeight: column.implicitHeight + 10
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollAccelerator {
        flickable: flick
    }

    Column {
        id: column
        x: flick.inset
        width: flick.width - 2 * flick.inset

        Column {
            id: leadingColumn
            width: parent.width
        }
        Column {
            objectName: "settingsRows"
            visible: flick.list.pageKind === "rows"
            x: 5
            width: parent.width - 10
            Repeater {
                model: flick.list.pageKind === "rows" ? flick.list.rows : null
                delegate: SettingsItem {
                    width: parent ? parent.width : 0
                    list: flick.list
                }
            }
        }
        Loader {
            x: 5
            width: parent.width - 10
            active: flick.list.pageKind === "options"
            sourceComponent: SelectableList {
                list: flick.list
            }
        }
        Loader {
            x: 5
            width: parent.width - 10
            active: flick.list.pageKind === "messages"
            sourceComponent: EditableList {
                list: flick.list
            }
        }
    }
}
