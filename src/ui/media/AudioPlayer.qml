import QtQuick
import QtQuick.Controls
import Vantrelux.Elements

// The control row of both voice players, without a state of its own: play or pause (acting on
// the press; inert without a handler), the speed button where the player offers one, and the
// slider over the file's length with the time under it. The items are named after `namePrefix`
// ("voicePlayButton", "voiceSlider", "voiceHandle", "voiceTime", ...).
Item {
    id: row
    property string namePrefix: "voice"
    property real position: 0
    property real duration: 1
    property string timeText
    // AudioPlayerStatus (0 played, 1 paused, 2 stopped); -1 none.
    property int status: -1
    // Whether presses on the play button do anything.
    property bool playable: false
    // "" without a speed button.
    property string speedText
    property color buttonColor: Theme.primaryColor
    property color buttonIconColor: "white"
    property color thumbColor: Theme.sliderActive
    property color activeTrackColor: Theme.sliderActive
    property color inactiveTrackColor: Theme.withOpacity(Theme.sliderActive, 0.25)
    property font textFont: Theme.textTheme.titleSmall.font
    property color textColor: Theme.textTheme.bodyLarge.color
    signal playPressed()
    signal speedTapped()
    signal dragStarted(real value)
    signal dragMoved(real value)
    signal dragEnded(real value)

    implicitWidth: 260
    implicitHeight: 50

    ToolbarButton {
        id: play
        objectName: row.namePrefix + "PlayButton"
        anchors.verticalCenter: parent.verticalCenter
        leftMargin: 0
        rightMargin: 0
        circle: true
        size: 35
        contentInset: 7.5
        asset: row.status === 0 ? "pause_20" : "play_20"
        backgroundColor: row.buttonColor
        iconColor: row.buttonIconColor
        actOnPointerDown: true
        // Inert (and so not in the window's report) until the player can play.
        enabled: row.playable
        tapHandler: () => row.playPressed()
    }
    Rectangle {
        id: speed
        objectName: row.namePrefix + "Speed"
        visible: row.speedText.length > 0
        anchors.left: play.right
        anchors.leftMargin: visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? 35 : 0
        height: 35
        radius: 17.5
        color: "transparent"
        border.width: 1.5
        border.color: Theme.icon
        Text {
            objectName: row.namePrefix + "SpeedText"
            anchors.centerIn: parent
            text: row.speedText
            font: Theme.textTheme.labelSmall.font
            color: row.textColor
        }
        TapHandler { onTapped: row.speedTapped() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
    Slider {
        id: slider
        objectName: row.namePrefix + "Slider"
        anchors.left: speed.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        y: 0
        height: 30
        from: 0
        to: row.duration
        value: Math.min(row.position, row.duration)
        onPressedChanged: pressed ? row.dragStarted(value) : row.dragEnded(value)
        onMoved: row.dragMoved(value)
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: row.inactiveTrackColor
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: row.activeTrackColor
            }
        }
        handle: Rectangle {
            objectName: row.namePrefix + "Handle"
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 14
            height: 14
            radius: 7
            color: row.thumbColor
        }
    }
    Text {
        objectName: row.namePrefix + "Time"
        anchors.horizontalCenter: slider.horizontalCenter
        anchors.top: slider.bottom
        text: row.timeText
        font: row.textFont
        color: row.textColor
    }
}
