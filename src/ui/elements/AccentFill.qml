import QtQuick
import Vantrelux.Elements

// Paints the accent colour, or in a gradient theme the theme's gradient from the top left to
// the bottom right. The gradient is loaded only for a gradient theme, and with it Qt Quick Shapes.
Item {
    id: fill

    Rectangle {
        anchors.fill: parent
        visible: !Theme.gradient
        color: Theme.primaryColor
    }
    Loader {
        anchors.fill: parent
        active: Theme.gradient
        source: "AccentGradient.qml"
    }
}
