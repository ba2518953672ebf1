import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The waves around the avatar of a member without video: n outlines that leave the avatar at half
// opacity and fade out at the largest radius, staggered over one 2.5 s cycle, in the status colour
// while the member speaks louder than 0.1.
Item {
    id: waves
    property int status: 0
    property real level: -1
    property real avatarSize: 150
    readonly property int count: CallIndicators.wavesAmount(status)
    readonly property real maxRadius: CallIndicators.maxRadius(status)
    readonly property color waveColor: CallIndicators.waveColor(status, level)
    property real clock

    objectName: "avatarWaves"

    NumberAnimation on clock {
        from: 0
        to: 1
        duration: 2500
        loops: Animation.Infinite
        running: waves.visible
    }
    Repeater {
        model: waves.count
        delegate: Rectangle {
            required property int index
            readonly property real radiusNow: waves.maxRadius
                * CallIndicators.waveProgress(index, waves.count, waves.clock)
            objectName: "wave"
            anchors.centerIn: parent
            width: waves.avatarSize + 2 * radiusNow
            height: width
            radius: width / 2
            color: "transparent"
            border.width: Math.max(1, radiusNow / 3)
            border.color: Qt.rgba(waves.waveColor.r, waves.waveColor.g, waves.waveColor.b,
                                  waves.waveColor.a * (1 - radiusNow / Math.max(1, waves.maxRadius)) / 2)
        }
    }
}
