import QtQuick
import Vantrelux.Elements

// The frame of one settings row: a rectangle of radius 10 on the surface colour (the inverse
// surface when selected), 5 of space above a row that opens a block and below one that closes
// it, and the row's content padded 10 left and right, 10 at the top (8 inside a block) and 10 at
// the bottom (8 inside a block). A row inside a block keeps its corners square on the joined
// side.
Item {
    id: box
    default property alias content: inner.data
    property bool isFirst: true
    property bool isLast: true
    property bool isSelected: false
    property real topPadding: 10
    property real minimumHeight: 45
    readonly property real gapAbove: isFirst ? 5 : 0
    readonly property real gapBelow: isLast ? 5 : 0
    readonly property color fill: isSelected
        ? (Theme.colorScheme.inverseSurface.a > 0 ? Theme.colorScheme.inverseSurface
                                                  : Theme.colorScheme.onSurface)
        : Theme.colorScheme.surface

    // The content's own heights, not its place: a child centred in the row does not feed back.
    readonly property real contentHeight: {
        let tallest = 0
        for (let i = 0; i < inner.children.length; ++i) {
            const child = inner.children[i]
            if (child.visible)
                tallest = Math.max(tallest, child.implicitHeight)
        }
        return tallest
    }
    implicitHeight: gapAbove + gapBelow
                    + Math.max(minimumHeight, contentHeight + padTop + padBottom)
    readonly property real padTop: topPadding - (isFirst ? 0 : 2)
    readonly property real padBottom: 10 - (isLast ? 0 : 2)

    Rectangle {
        id: background
        objectName: "rowBackground"
        y: box.gapAbove
        width: parent.width
        height: parent.height - box.gapAbove - box.gapBelow
        radius: 10
        color: box.fill
        // Square corners where the block goes on.
        Rectangle {
            visible: !box.isFirst
            width: parent.width
            height: 10
            color: box.fill
        }
        Rectangle {
            visible: !box.isLast
            y: parent.height - 10
            width: parent.width
            height: 10
            color: box.fill
        }
    }
    Item {
        id: inner
        x: 10
        y: box.gapAbove + box.padTop
        width: parent.width - 20
        height: background.height - box.padTop - box.padBottom
    }
}
