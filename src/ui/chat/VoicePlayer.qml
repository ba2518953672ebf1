import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The inline player of a voice message: play or pause, the slider over the file's length and
// the time under it. The button is inert until the file's length is known.
Item {
    id: voice
    property alias playerId: player.playerId
    property alias filePath: player.filePath
    property bool mine: false
    readonly property alias state: player

    objectName: "voicePlayer"
    implicitWidth: 260
    implicitHeight: 50

    EmbeddableAudioPlayerState {
        id: player
    }
    Rectangle {
        id: button
        objectName: "voicePlayButton"
        width: 35
        height: 35
        radius: 17.5
        anchors.verticalCenter: parent.verticalCenter
        color: voice.mine ? "white" : Theme.primaryColor
        Icon {
            anchors.centerIn: parent
            name: player.playing ? "pause_20" : "play_20"
            color: voice.mine ? Theme.primaryColor : "white"
        }
        TapHandler {
            enabled: player.status >= 0
            onPressedChanged: if (pressed) player.togglePlay()
        }
    }
    Slider {
        id: slider
        objectName: "voiceSlider"
        anchors.left: button.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        y: 0
        height: 30
        from: 0
        to: player.duration
        value: Math.min(player.position, player.duration)
        onPressedChanged: pressed ? player.dragStart(value) : player.dragEnd(value)
        onMoved: player.dragging(value)
        readonly property color activeColor: voice.mine ? "white" : Theme.primaryColor
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: voice.mine ? Qt.rgba(1, 1, 1, 0.35) : Theme.withOpacity(Theme.primaryColor, 0.25)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: slider.activeColor
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 14
            height: 14
            radius: 7
            color: slider.activeColor
        }
    }
    Text {
        objectName: "voiceTime"
        anchors.horizontalCenter: slider.horizontalCenter
        anchors.top: slider.bottom
        text: player.timeText
        font: Theme.textTheme.titleSmall.font
        color: voice.mine ? "white" : Theme.textTheme.bodyLarge.color
    }
}
