import QtQuick
import QtMultimedia
import Vantrelux.Connectors
import Vantrelux.Elements

// One member's tile: the live video (or the avatar with its speaking waves), the status line, and
// either the selected member's action buttons or the name plate with its status icon. A video
// tile glows green while the member speaks louder than 0.1.
Item {
    id: tile
    required property var member
    required property CallDialogConnector connector
    property real level: -1
    property bool mini: false
    property bool fromGrid: true
    property real nameScale: 1
    readonly property bool hasButtons: member.buttons.length > 0
    // The buttons shrink to the tile when k of their full size do not fit.
    readonly property real buttonSize: {
        const k = Math.max(1, member.buttons.length)
        const full = mini ? 40 : 55
        return Math.max(28, Math.min(full, (width - (mini ? 15 : 20) - 10 * (k - 1)) / k))
    }

    objectName: "memberTile_" + member.id

    Rectangle {
        objectName: "tileGlow"
        anchors.fill: frame
        anchors.margins: -3
        radius: frame.radius + 3
        color: tile.member.hasVideo && tile.level > 0.1 ? "#FF21B490" : "transparent"
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 24
        color: Theme.colorScheme.surface
        clip: true

        VideoOutput {
            id: video
            objectName: "memberVideo"
            visible: tile.member.hasVideo
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectCrop
            transform: Scale {
                origin.x: video.width / 2
                xScale: tile.member.mirror ? -1 : 1
            }
            Component.onCompleted: if (tile.member.hasVideo) tile.connector.attachVideo(tile.member.id, video.videoSink)
            // Names the member's video for the window's report.
            Item {
                objectName: "memberVideo_" + tile.member.id
                anchors.fill: parent
            }
        }
        Item {
            id: audio
            visible: !tile.member.hasVideo
            anchors.fill: parent
            anchors.bottomMargin: 32
            AnimatedAvatarWaves {
                anchors.centerIn: avatar
                width: avatar.width
                height: avatar.height
                avatarSize: avatar.size
                status: tile.member.status
                level: tile.level
            }
            CustomAvatar {
                id: avatar
                objectName: "memberAvatar"
                anchors.centerIn: parent
                size: Math.min(tile.mini ? 125 : 150, Math.max(40, parent.height - 60))
                initials: tile.member.initials
                backgroundColor: tile.member.color
                hideStatus: true
            }
        }
        Text {
            objectName: "memberStatusText"
            visible: text.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: tile.mini ? 2.5 : 10
            width: parent.width - 20
            horizontalAlignment: Text.AlignHCenter
            text: tile.member.statusText
            font: Theme.textTheme.titleSmall.font
            color: Theme.textTheme.titleSmall.color
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Rectangle {
            objectName: "memberButtonStrip"
            visible: tile.hasButtons && tile.mini
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: buttons.width + 5 + (buttons.count === 4 ? 5 : (4 - buttons.count) * 40 + 10 * (5 - buttons.count))
            height: buttons.height + 20
            color: Theme.colorScheme.surface
        }
        Row {
            id: buttons
            readonly property int count: tile.member.buttons.length
            objectName: "memberButtons"
            visible: tile.hasButtons
            anchors.right: parent.right
            anchors.rightMargin: tile.mini ? 5 : 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 10
            Repeater {
                model: tile.member.buttons
                delegate: ToolbarButton {
                    required property var modelData
                    objectName: "memberButton_" + modelData.kind
                    circle: true
                    size: tile.buttonSize
                    leftMargin: 0
                    rightMargin: 0
                    contentInset: Math.max(4, (tile.buttonSize - (tile.mini ? 20 : 24)) / 2)
                    asset: modelData.icon
                    tooltip: modelData.text
                    backgroundColor: Theme.dialogBackground
                    tapHandler: () => tile.connector.memberAction(tile.member.id, modelData.kind, tile.fromGrid)
                }
            }
        }
        Row {
            objectName: "memberName"
            visible: !tile.hasButtons
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            spacing: 5
            Rectangle {
                objectName: "memberPin"
                visible: tile.member.isPinned
                width: 32
                height: 32
                radius: 16
                color: Theme.colorScheme.surfaceVariant
                Icon {
                    anchors.centerIn: parent
                    name: "pin_20"
                }
            }
            Rectangle {
                objectName: "memberNamePlate"
                height: Math.max(32, plate.implicitHeight + 10)
                width: Math.min(plate.implicitWidth + 20, tile.width - 10 - (tile.member.isPinned ? 37 : 0))
                radius: 16
                color: Theme.colorScheme.surfaceVariant
                clip: true
                Row {
                    id: plate
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Text {
                        objectName: "memberAlias"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, tile.width - 80)
                        text: tile.member.alias
                        font.family: Theme.primaryTextTheme.titleMedium.font.family
                        font.weight: Theme.primaryTextTheme.titleMedium.font.weight
                        font.pixelSize: (tile.mini ? 1 : tile.nameScale) * Theme.primaryTextTheme.titleMedium.font.pixelSize
                        color: Theme.primaryTextTheme.titleMedium.color
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Loader {
                        objectName: "memberStatusIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        active: tile.member.statusIcon.length > 0
                        width: active ? 20 : 0
                        height: 20
                        sourceComponent: {
                            switch (tile.member.statusIcon) {
                            case "dial": return dialIcon
                            case "calling": return callingIcon
                            case "muted": return mutedIcon
                            case "busy": return busyIcon
                            default: return levelIcon
                            }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: dialIcon
        AnimatedDial {}
    }
    Component {
        id: callingIcon
        AnimatedCalling {}
    }
    Component {
        id: mutedIcon
        Icon {
            name: "microphone_crossed_20"
            color: "#FFDE3C5A"
        }
    }
    Component {
        id: busyIcon
        Icon {
            name: "call_cross_20"
        }
    }
    Component {
        id: levelIcon
        VoiceLevel {
            value: tile.level
        }
    }
    MouseArea {
        objectName: "memberArea"
        anchors.fill: parent
        z: -1
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPositionChanged: tile.connector.hoverMember(tile.member.id, tile.fromGrid)
        onClicked: if (tile.fromGrid) tile.connector.tapMember(tile.member.id)
        onDoubleClicked: if (tile.fromGrid) tile.connector.expandMember(tile.member.id, true)
    }
}
