import QtQuick
import Vantrelux.Calls
import Vantrelux.Elements

// The unread badge of a list row: nothing for 0, a ringed dot for an invitation (−2), an empty
// badge for other values below 1, else the number in full; grey when the entry is not active.
Item {
    id: counter
    property double count: 0
    property bool active: true
    readonly property int kind: CallElements.counterKind(count)

    objectName: "notificationCounter"
    implicitWidth: kind === 0 ? 0 : kind === 1 ? 20 : Math.max(20, label.implicitWidth + 8)
    implicitHeight: kind === 0 ? 0 : 20
    width: implicitWidth
    height: implicitHeight

    Item {
        id: badge
        anchors.fill: parent
        visible: counter.kind !== 0
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: counter.active ? Theme.primaryColor : Theme.disabled
            visible: !counter.active || !Theme.gradient
        }
        Loader {
            anchors.fill: parent
            active: counter.active && Theme.gradient
            sourceComponent: Rectangle {
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.gradientStart }
                    GradientStop { position: 1; color: Theme.gradientEnd }
                }
            }
        }
        Rectangle {
            objectName: "counterRing"
            visible: counter.kind === 1
            anchors.fill: parent
            anchors.margins: 4
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: Theme.lightPrimaryColor
        }
        Text {
            id: label
            objectName: "counterText"
            visible: counter.kind >= 2
            anchors.centerIn: parent
            text: counter.kind === 3 ? Math.round(counter.count).toString() : " "
            font: Theme.textTheme.labelSmall.font
            color: Theme.lightPrimaryColor
            lineHeight: 1.1
            textFormat: Text.PlainText
        }
    }
}
