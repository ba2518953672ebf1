import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The video's controls while they are shown: the position across the width; below it play or
// pause, the time, the sound and its volume on the left, full screen on the right.
Column {
    id: panel
    required property VideoItemState video

    objectName: "videoControls"
    visible: video.controlsShown
    spacing: 2
    leftPadding: 12
    rightPadding: 12

    Slider {
        id: position
        objectName: "videoPosition"
        width: panel.width - panel.leftPadding - panel.rightPadding
        from: 0
        to: Math.max(panel.video.duration, 1)
        value: panel.video.position
        onMoved: panel.video.seek(value)
    }
    Item {
        width: position.width
        height: 40
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Item {
                objectName: "videoPlayPause"
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    anchors.centerIn: parent
                    name: panel.video.playing ? "pause_32" : "play_32"
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.video.playPause()
                }
            }
            Text {
                objectName: "videoTime"
                anchors.verticalCenter: parent.verticalCenter
                text: panel.video.timeText
                color: "white"
                font: Theme.textTheme.bodyMedium.font
            }
            Rectangle {
                objectName: "videoMute"
                width: 32
                height: 32
                radius: 16
                anchors.verticalCenter: parent.verticalCenter
                color: panel.video.muted ? Qt.rgba(1, 1, 1, 0.25) : "transparent"
                Icon {
                    anchors.centerIn: parent
                    name: panel.video.muted ? "speaker_crossed_24" : "speaker_24"
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.video.toggleMute()
                }
            }
            Slider {
                objectName: "videoVolume"
                visible: !panel.video.muted
                width: 150
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 1
                value: panel.video.volume
                onMoved: panel.video.setVolume(value)
            }
        }
        Item {
            objectName: "videoFullScreen"
            width: 32
            height: 32
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.centerIn: parent
                name: panel.video.fullScreen ? "arrow_collapse_24" : "arrow_expand_24"
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.video.toggleFullScreen()
            }
        }
    }
}
