import QtQuick
import Vantrelux.Elements

// A small spinning circle (no progress value) in `color`, the accent unless set. The circle is
// made only while the indicator shows, and Qt Quick Shapes loaded only then.
Item {
    id: indicator
    property real size: 25
    property color color: Theme.primaryColor

    width: size
    height: size

    Loader {
        id: arc
        anchors.fill: parent
        active: indicator.visible
        source: "SpinnerArc.qml"
    }
    Binding {
        when: arc.item !== null
        target: arc.item
        property: "size"
        value: indicator.size
    }
    Binding {
        when: arc.item !== null
        target: arc.item
        property: "color"
        value: indicator.color
    }
}
