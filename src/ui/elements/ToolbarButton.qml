import QtQuick
import Vantrelux.Elements

// The icon button of toolbars and headers: a square body (corners of radius 10, or a circle)
// with the icon in the icon colour, on `backgroundColor` (the theme's gradient in a gradient
// theme when that is the primary colour). A tap calls `tapHandler`, a long press
// `longTapHandler`; with `actOnPointerDown` a primary-button press calls `tapHandler` at once.
// With a `tooltip` it shows it 10 below on hover. With `keyboard` it takes the focus by Tab and
// Return, Enter or Space call `tapHandler`.
Item {
    id: button
    property string asset
    property var tapHandler: null
    property var longTapHandler: null
    property bool circle: false
    // None (undefined): the theme's icon colour.
    property var iconColor: undefined
    property var backgroundColor: undefined
    property real borderWidth: 0
    property color borderColor: "transparent"
    // The side of the body; 0: the icon and its insets.
    property real size: 0
    property real leftMargin: 5
    property real rightMargin: 5
    property real topMargin: 0
    property real bottomMargin: 0
    property real contentInset: 10
    property string tooltip
    property bool actOnPointerDown: false
    property bool keyboard: false
    readonly property real side: size > 0 ? size : Icons.size(asset) + 2 * contentInset

    objectName: "toolbarButton"
    implicitWidth: side + leftMargin + rightMargin
    implicitHeight: side + topMargin + bottomMargin
    activeFocusOnTab: keyboard && visible
    function press() {
        if (button.tapHandler)
            button.tapHandler()
    }
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    Keys.onSpacePressed: press()

    RoundedBox {
        id: body
        objectName: "toolbarBody"
        x: button.leftMargin
        y: button.topMargin
        width: button.side
        height: button.side
        radius: button.circle ? button.side / 2 : 10
        gradient: ButtonRules.toolbarGradient(button.backgroundColor, Theme.primaryColor,
                                              Theme.gradient)
        gradientStart: Theme.gradientStart
        gradientEnd: Theme.gradientEnd
        color: button.backgroundColor !== undefined ? button.backgroundColor : "transparent"
        borderWidth: button.borderWidth
        borderColor: button.borderColor

        FocusRing {
            target: button
            gap: 2
            radius: body.radius + 2
        }
        Icon {
            objectName: "toolbarIcon"
            anchors.centerIn: parent
            name: button.asset
            size: Math.max(0, button.side - 2 * button.contentInset)
            color: button.iconColor !== undefined ? button.iconColor : Theme.icon
        }
        MouseArea {
            id: area
            objectName: "toolbarArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: button.tooltip.length > 0
            cursorShape: Qt.PointingHandCursor
            onPressed: mouse => {
                if (button.actOnPointerDown && mouse.button === Qt.LeftButton && button.tapHandler)
                    button.tapHandler()
            }
            onClicked: mouse => {
                if (!button.actOnPointerDown && mouse.button === Qt.LeftButton
                        && button.tapHandler)
                    button.tapHandler()
            }
            onPressAndHold: mouse => {
                if (!button.actOnPointerDown && mouse.button === Qt.LeftButton
                        && button.longTapHandler)
                    button.longTapHandler()
            }
        }
    }
    Timer {
        id: hoverDelay
        interval: 500
        running: area.containsMouse
    }
    Rectangle {
        objectName: "toolbarTooltip"
        visible: button.tooltip.length > 0 && area.containsMouse && !hoverDelay.running
        anchors.horizontalCenter: body.horizontalCenter
        y: body.y + body.height + 10
        z: 100
        width: tip.implicitWidth + 16
        height: tip.implicitHeight + 8
        radius: 4
        color: Theme.snackBackground
        Text {
            id: tip
            anchors.centerIn: parent
            text: button.tooltip
            font: Theme.textTheme.bodySmall.font
            color: Theme.snackText
            textFormat: Text.PlainText
        }
    }
}
