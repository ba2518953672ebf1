import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The bar above a conversation while a voice message plays or is paused: it steers the message
// the application state names (play or pause, the speed 1x, 1.5x, 2x, the slider) and its close
// button stops it. Empty until the file's length is known.
Rectangle {
    id: bar
    property string playerId
    property string filePath
    readonly property alias state: player

    objectName: "audioPlayerBar"
    implicitHeight: 50
    color: Theme.colorScheme.primaryContainer.a > 0 ? Theme.colorScheme.primaryContainer
                                                    : Theme.primaryColor

    AudioPlayerBarState {
        id: player
        filePath: bar.filePath
        playerId: bar.playerId
    }
    AudioPlayer {
        visible: player.ready
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: close.left
        anchors.verticalCenter: parent.verticalCenter
        height: 50
        namePrefix: "playerBar"
        position: player.position
        duration: player.duration
        timeText: player.timeText
        status: player.status
        playable: player.status === 0 || player.status === 1
        speedText: player.speedText
        inactiveTrackColor: Theme.withOpacity(Theme.sliderActive, 0.25)
        textFont: Theme.primaryTextTheme.titleMedium.font
        textColor: Theme.textTheme.bodyLarge.color
        onPlayPressed: player.togglePlay()
        onSpeedTapped: player.changeSpeed()
        onDragStarted: value => player.dragStart(value)
        onDragMoved: value => player.dragging(value)
        onDragEnded: value => player.dragEnd(value)
    }
    ToolbarButton {
        id: close
        objectName: "playerBarClose"
        keyboard: true
        visible: player.ready
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        leftMargin: 0
        rightMargin: 1
        circle: true
        size: 48
        asset: "cross_24"
        tapHandler: () => player.close()
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.disabled
    }
}
