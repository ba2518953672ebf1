import QtQuick
import QtQuick.Shapes

// The turning three-quarter circle of AdaptiveLoadIndicator.
Shape {
    id: arc
    property real size: 25
    property color color

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: arc.visible
    }
    ShapePath {
        strokeColor: arc.color
        strokeWidth: 1.5
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathAngleArc {
            centerX: arc.size / 2
            centerY: arc.size / 2
            radiusX: arc.size / 2 - 1
            radiusY: arc.size / 2 - 1
            startAngle: 0
            sweepAngle: 270
        }
    }
}
