import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Media

// The inline player of a voice message: play or pause, the slider over the file's length and
// the time under it, with no speed button. The button is inert until the file's length is
// known.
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
    AudioPlayer {
        anchors.fill: parent
        namePrefix: "voice"
        position: player.position
        duration: player.duration
        timeText: player.timeText
        status: player.status
        playable: player.status >= 0
        buttonColor: voice.mine ? "white" : Theme.primaryColor
        buttonIconColor: voice.mine ? Theme.primaryColor : "white"
        thumbColor: voice.mine ? "white" : Theme.primaryColor
        activeTrackColor: thumbColor
        inactiveTrackColor: voice.mine ? Qt.rgba(1, 1, 1, 0.35)
                                       : Theme.withOpacity(Theme.primaryColor, 0.25)
        textFont: Theme.textTheme.titleSmall.font
        textColor: voice.mine ? "white" : Theme.textTheme.bodyLarge.color
        onPlayPressed: player.togglePlay()
        onDragStarted: value => player.dragStart(value)
        onDragMoved: value => player.dragging(value)
        onDragEnded: value => player.dragEnd(value)
    }
}
