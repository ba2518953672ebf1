import QtQuick
import Vantrelux.Elements

// The base of collapsible bars: 87 high when open, 0 when closed, its height moving over 150 ms,
// on the scaffold background. `toggle(show)` opens, closes or (without an argument) flips it and
// tells whether anything changed; opening first takes the focus away.
Rectangle {
    id: bar
    default property alias content: holder.data
    readonly property bool expanded: spoiler.expanded

    function toggle(show) {
        return spoiler.toggle(show)
    }

    objectName: "spoilerBar"
    width: parent ? parent.width : 0
    height: spoiler.barHeight
    color: Theme.scaffoldBackground
    clip: true
    Behavior on height {
        NumberAnimation { duration: 150 }
    }

    SpoilerBarState {
        id: spoiler
        onReleaseFocus: {
            const focused = bar.Window.activeFocusItem
            if (focused)
                focused.focus = false
        }
    }
    Item {
        id: holder
        width: parent.width
        height: 87
    }
}
