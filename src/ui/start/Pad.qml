import QtQuick
import Vantrelux.Start

// A content row of the start screens: the 360 px column centred in the window, `topSpace` above.
Item {
    id: pad
    property real topSpace: 0
    default property alias child: holder.data
    readonly property real side: Math.max(0, StartFrame.contentPadding(Window.width || width))

    width: parent ? parent.width : 0
    height: visible ? topSpace + holder.childrenRect.height : 0
    Item {
        id: holder
        x: pad.side
        y: pad.topSpace
        width: pad.width - 2 * pad.side
        height: childrenRect.height
    }
}
