import QtQuick
import Vantrelux.Elements

// A vertical scroll bar for a Flickable: a thin track with a thumb that shows what part of the
// content is in view, and that can be dragged. Shown only while the content is taller.
Item {
    id: bar
    required property Flickable flickable

    objectName: "scrollBar"
    width: 8
    visible: flickable.contentHeight > flickable.height + 1

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.withOpacity(Theme.colorScheme.onSurface, 0.08)
    }
    Rectangle {
        id: thumb
        objectName: "scrollThumb"
        width: parent.width
        radius: width / 2
        height: Math.max(24, bar.height * bar.flickable.visibleArea.heightRatio)
        y: (bar.height - height) * bar.flickable.contentY
           / Math.max(1, bar.flickable.contentHeight - bar.flickable.height)
        color: Theme.withOpacity(Theme.colorScheme.onSurface, drag.pressed ? 0.6 : 0.4)
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        // A press on the track jumps there; dragging moves the content with the pointer.
        function scrollTo(y) {
            const range = bar.flickable.contentHeight - bar.flickable.height
            const fraction = (y - thumb.height / 2) / Math.max(1, bar.height - thumb.height)
            bar.flickable.contentY = Math.max(0, Math.min(range, fraction * range))
        }
        onPressed: (mouse) => scrollTo(mouse.y)
        onPositionChanged: (mouse) => { if (pressed) scrollTo(mouse.y) }
    }
}
