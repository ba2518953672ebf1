import QtQuick
import Vantrelux.Elements

// The buttons of the start screens: the accent one or the secondary one. Labels are shown in
// capitals; a button given no text shows a load indicator. Tab reaches it; Enter or Space
// presses it.
Item {
    id: button
    property string text
    property bool accent: true
    readonly property real radius: 10
    signal clicked

    width: parent ? parent.width : 200
    height: 44
    opacity: enabled ? 1 : 0.5
    activeFocusOnTab: visible && enabled && opacity > 0

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    // The accent, or in a gradient theme its gradient.
    Rectangle {
        anchors.fill: parent
        radius: button.radius
        visible: button.accent
        color: Theme.primaryColor
        gradient: Theme.gradient ? accentGradient : null
    }
    Gradient {
        id: accentGradient
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.gradientStart }
        GradientStop { position: 1; color: Theme.gradientEnd }
    }
    Rectangle {
        anchors.fill: parent
        visible: !button.accent
        radius: button.radius
        color: "transparent"
        border.color: Theme.primaryColor
        border.width: 1
    }
    Text {
        anchors.centerIn: parent
        visible: button.text.length > 0
        text: button.text.toUpperCase()
        color: button.accent ? Theme.buttonText : Theme.primaryColor
        font.pixelSize: 15
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
    AdaptiveLoadIndicator {
        anchors.centerIn: parent
        visible: button.text.length === 0
        color: button.accent ? Theme.colorScheme.onPrimary : Theme.primaryColor
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusRing {}
}
