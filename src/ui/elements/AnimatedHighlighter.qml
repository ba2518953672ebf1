import QtQuick
import Vantrelux.Elements

// A control with the new-feature dot over it: a dot of 10 in the theme's primary colour whose glow
// pulses every 2 s, placed by `dotAlignment` and its margins. Without `showDot` only the control.
Item {
    id: highlighter
    default property alias content: holder.data
    property bool showDot: true
    // Off: the glow stays at `phase` (pictures).
    property bool pulsing: true
    property int dotAlignment: Qt.AlignTop | Qt.AlignRight
    property real dotTopMargin: 0
    property real dotRightMargin: 0
    property real dotBottomMargin: 0
    property real dotLeftMargin: 0
    // The share of the pulse's cycle, 0 to 1.
    property real phase
    readonly property real spread: HighlighterPulse.spreadRadius(phase)
    readonly property real blur: HighlighterPulse.blurRadius(phase)

    objectName: "animatedHighlighter"
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: HighlighterPulse.cycleMs()
        loops: Animation.Infinite
        running: highlighter.pulsing && highlighter.showDot && highlighter.visible
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
    Item {
        id: dotBox
        objectName: "highlighterDot"
        visible: highlighter.showDot
        width: 10
        height: 10
        x: (highlighter.dotAlignment & Qt.AlignLeft) ? highlighter.dotLeftMargin
           : (highlighter.dotAlignment & Qt.AlignRight)
             ? highlighter.width - width - highlighter.dotRightMargin
             : (highlighter.width - width) / 2 + highlighter.dotLeftMargin - highlighter.dotRightMargin
        y: (highlighter.dotAlignment & Qt.AlignTop) ? highlighter.dotTopMargin
           : (highlighter.dotAlignment & Qt.AlignBottom)
             ? highlighter.height - height - highlighter.dotBottomMargin
             : (highlighter.height - height) / 2 + highlighter.dotTopMargin - highlighter.dotBottomMargin

        // The glow: the dot widened by the spread, its edge softened by the blur.
        Rectangle {
            anchors.centerIn: parent
            width: 10 + 2 * (highlighter.spread + highlighter.blur)
            height: width
            radius: width / 2
            color: Theme.primaryColor
            opacity: 0.45
        }
        Rectangle {
            anchors.fill: parent
            radius: 5
            color: Theme.primaryColor
        }
    }
}
