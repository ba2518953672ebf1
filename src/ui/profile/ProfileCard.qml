import QtQuick
import Vantrelux.Elements

// A row card of a profile: at least 45 high on the surface colour; the first row of a card has
// rounded top corners and 5 above, the last rounded bottom corners and 5 below.
Item {
    id: card
    default property alias content: holder.data
    property bool isFirst: false
    property bool isLast: false
    property bool hasHorizontalPadding: true
    property bool hasFreeSpace: false
    readonly property real inset: hasHorizontalPadding ? 10 : 0
    readonly property real pads: (isFirst ? 5 : 0) + (isLast ? 5 : 0)
    readonly property real space: hasFreeSpace ? 10 : 0

    width: parent ? parent.width : 0
    implicitHeight: Math.max(45, holder.childrenRect.height + pads) + space

    RoundedBox {
        anchors.fill: parent
        anchors.bottomMargin: card.hasFreeSpace ? 10 : 0
        color: Theme.colorScheme.surface
        topLeftRadius: card.isFirst ? 10 : 0
        topRightRadius: card.isFirst ? 10 : 0
        bottomLeftRadius: card.isLast ? 10 : 0
        bottomRightRadius: card.isLast ? 10 : 0
    }
    Item {
        id: holder
        x: card.inset
        // The content keeps its own height, centred in the card.
        y: (card.isFirst ? 5 : 0)
           + Math.max(0, (card.height - card.space - card.pads - childrenRect.height) / 2)
        width: card.width - 2 * card.inset
        height: childrenRect.height
    }
}
