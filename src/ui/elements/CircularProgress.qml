import QtQuick
import QtQuick.Shapes
import Vantrelux.Elements

// A percentage as a ring: the track in the icon colour, the arc in the primary colour from the
// top clockwise, the number in its centre; every change moves from the previous percentage to the
// new one over 700 ms. 50 of space on every side.
Item {
    id: progress
    property real percentage: 0
    readonly property alias progressState: ring

    objectName: "circularProgress"
    implicitWidth: 200
    implicitHeight: 200

    CircularProgressState {
        id: ring
        percentage: progress.percentage
    }
    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 50
        readonly property real radius: Math.min(width, height) / 2

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: Theme.icon
                strokeWidth: 20
                fillColor: "transparent"
                PathAngleArc {
                    centerX: area.width / 2
                    centerY: area.height / 2
                    radiusX: area.radius
                    radiusY: area.radius
                    startAngle: 0
                    sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: Theme.primaryColor
                strokeWidth: 20
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: area.width / 2
                    centerY: area.height / 2
                    radiusX: area.radius
                    radiusY: area.radius
                    startAngle: -90
                    sweepAngle: 360 * ring.value / 100
                }
            }
        }
        Text {
            objectName: "progressText"
            anchors.centerIn: parent
            height: Math.ceil(implicitHeight)
            text: ring.text
            font: Theme.textTheme.displaySmall.font
            color: Theme.primaryColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
