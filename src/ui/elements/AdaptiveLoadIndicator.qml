import QtQuick
import QtQuick.Shapes
import Vantrelux.Elements

// A small spinning circle (no progress value) in `color`, the accent unless set.
Item {
    id: indicator
    property real size: 25
    property color color: Theme.primaryColor

    width: size
    height: size

    Shape {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: indicator.visible
        }
        ShapePath {
            strokeColor: indicator.color
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: indicator.size / 2
                centerY: indicator.size / 2
                radiusX: indicator.size / 2 - 1
                radiusY: indicator.size / 2 - 1
                startAngle: 0
                sweepAngle: 270
            }
        }
    }
}
