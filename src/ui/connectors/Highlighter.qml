import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// A control that carries the new-feature dot while its connector says so. While the dot is shown
// the control gets no taps: a tap goes to the connector, which marks the item as seen and then
// signals `activated`; with `rippleOnTap` a ripple answers it.
Item {
    id: wrapper
    required property HighlighterConnector connector
    default property alias content: highlighter.content
    property alias dotAlignment: highlighter.dotAlignment
    property alias dotTopMargin: highlighter.dotTopMargin
    property alias dotRightMargin: highlighter.dotRightMargin
    property alias dotBottomMargin: highlighter.dotBottomMargin
    property alias dotLeftMargin: highlighter.dotLeftMargin

    objectName: "highlighter"
    implicitWidth: highlighter.implicitWidth
    implicitHeight: highlighter.implicitHeight

    AnimatedHighlighter {
        id: highlighter
        anchors.fill: parent
        showDot: wrapper.connector.highlighted
    }
    Rectangle {
        id: ripple
        anchors.fill: parent
        color: Theme.primaryColor
        opacity: 0
        radius: 4
        NumberAnimation {
            id: rippleFade
            target: ripple
            property: "opacity"
            running: false
            from: 0.25
            to: 0
            duration: 200
        }
    }
    MouseArea {
        objectName: "highlighterTapArea"
        anchors.fill: parent
        enabled: wrapper.connector.highlighted
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (wrapper.connector.rippleOnTap)
                rippleFade.restart()
            wrapper.connector.tap()
        }
    }
}
