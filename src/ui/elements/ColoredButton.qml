import QtQuick
import Vantrelux.Elements

// The accent text button on its coloured box (corners of radius 24), the theme's gradient in a
// gradient theme. Its label is shown in capitals; without a text it shows a load indicator (the
// busy look of a running action) and takes no press. Without a text or a handler it is drawn at
// 20 %. `kind` 1 is the outlined non-accent button, 2 the Cancel text button.
Item {
    id: button
    property int kind: 0
    property string text
    // An icon of the icon table drawn left of the label.
    property string asset
    // None (undefined): the theme's primary colour.
    property var backgroundColor: undefined
    property var pressHandler: null
    readonly property textButtonLook look: ButtonRules.look(kind, text, !!pressHandler,
                                                             backgroundColor, Theme.primaryColor,
                                                             Theme.lightPrimaryColor,
                                                             Theme.iconOnPrimary, Theme.gradient)

    function press() {
        if (look.pressable)
            pressHandler()
    }

    objectName: "coloredButton"
    implicitWidth: 372
    implicitHeight: Math.max(48, label.implicitHeight + 16)
    activeFocusOnTab: look.pressable
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    Keys.onSpacePressed: press()

    RoundedBox {
        objectName: "buttonBox"
        anchors.fill: parent
        visible: button.look.box
        radius: 24
        color: button.look.gradientBox ? "transparent" : button.look.boxColor
        gradient: button.look.gradientBox
        gradientStart: Theme.gradientStart
        gradientEnd: Theme.gradientEnd
        opacity: button.look.gradientBox ? button.look.boxOpacity : 1
    }
    RoundedBox {
        objectName: "buttonOutline"
        anchors.fill: parent
        visible: button.look.outline
        radius: 25
        borderWidth: 1.5
        borderColor: button.look.outlineColor
    }
    Row {
        anchors.centerIn: parent
        spacing: 10
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.asset.length > 0 && !button.look.busy
            name: button.asset
            size: 20
            color: button.look.foreground
        }
        Text {
            id: label
            objectName: "buttonLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.look.busy
            width: Math.min(implicitWidth, button.width - 20 - (button.asset.length > 0 ? 30 : 0),
                            372)
            text: button.text.toUpperCase()
            font: Theme.textTheme.labelLarge.font
            color: button.look.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        AdaptiveLoadIndicator {
            objectName: "buttonProgress"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.look.busy
            size: 28
        }
    }
    FocusRing {
        radius: 24 + gap
    }
    MouseArea {
        objectName: "buttonArea"
        anchors.fill: parent
        enabled: button.look.pressable
        cursorShape: Qt.PointingHandCursor
        onClicked: button.press()
    }
}
