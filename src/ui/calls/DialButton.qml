import QtQuick
import Vantrelux.Elements

// One key or control of the dial pad, 50 by 50 in a circle: a ring for a plain key, the surface
// tint when active, the button's own fill, and its text or icon. None: an empty gap.
Item {
    id: button
    // A description of DialPadModel's rows; null or undefined for a gap.
    property var entity: null
    signal tapped()
    signal longTapped()

    width: 50
    height: 50

    Rectangle {
        objectName: "dialButton_" + (button.entity ? (button.entity.text || button.entity.asset) : "")
        visible: !!button.entity
        anchors.fill: parent
        radius: 25
        color: !button.entity ? "transparent"
             : button.entity.fill === 1 ? Theme.colorScheme.surfaceTint
             : button.entity.fill === 2 ? button.entity.fillColor : "transparent"
        border.width: button.entity && button.entity.hasBorder ? 1.5 : 0
        border.color: Theme.colorScheme.secondaryContainer
        clip: true

        Text {
            visible: !!button.entity && button.entity.asset === ""
            anchors.centerIn: parent
            text: button.entity ? button.entity.text : ""
            font.family: Theme.primaryTextTheme.bodyLarge.font.family
            font.pixelSize: 28
            color: Theme.colorScheme.secondaryContainer
            textFormat: Text.PlainText
        }
        Icon {
            visible: !!button.entity && button.entity.asset !== ""
            anchors.centerIn: parent
            name: button.entity ? button.entity.asset : ""
            size: button.entity ? button.entity.iconSize : 20
            color: button.entity && button.entity.lightIcon ? Theme.lightPrimaryColor
                                                            : Theme.colorScheme.secondaryContainer
        }
        MouseArea {
            anchors.fill: parent
            enabled: !!button.entity
            onClicked: button.tapped()
            onPressAndHold: button.longTapped()
        }
    }
}
