import QtQuick
import QtQuick.Shapes
import Vantrelux.Elements

// Paints the accent colour, or in a gradient theme the theme's gradient from the top left to
// the bottom right.
Item {
    id: fill

    Rectangle {
        anchors.fill: parent
        visible: !Theme.gradient
        color: Theme.primaryColor
    }
    Shape {
        anchors.fill: parent
        visible: Theme.gradient
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: fill.width
                y2: fill.height
                GradientStop { position: 0; color: Theme.gradientStart }
                GradientStop { position: 1; color: Theme.gradientEnd }
            }
            startX: 0
            startY: 0
            PathLine { x: fill.width; y: 0 }
            PathLine { x: fill.width; y: fill.height }
            PathLine { x: 0; y: fill.height }
            PathLine { x: 0; y: 0 }
        }
    }
}
