import QtQuick
import QtMultimedia
import Vantrelux.Connectors
import Vantrelux.Elements

// One member over the whole window: the video uncut (or the avatar with its waves), and while the
// pointer moves, the member's name, the minimize button and the call's buttons bar. A double tap
// switches full screen; any key leaves it.
Rectangle {
    id: view
    required property CallMemberViewExpandedConnector connector
    readonly property var member: connector.member
    readonly property bool fullScreen: Window.window ? Window.window.visibility === Window.FullScreen : false

    function setFullScreen(on) {
        if (!Window.window)
            return
        Window.window.visibility = on ? Window.FullScreen : Window.Windowed
    }

    objectName: "callMemberViewExpanded"
    color: Theme.colorScheme.surface
    focus: true
    Keys.onPressed: event => {
        view.setFullScreen(view.connector.keyPressed(view.fullScreen))
        event.accepted = true
    }

    Item {
        id: titleBox
        width: parent.width
        // The window shell draws the title bar; its box stays empty here.
        height: 0
    }
    Item {
        id: area
        anchors.top: titleBox.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        VideoOutput {
            id: video
            objectName: "expandedVideo"
            visible: view.connector.hasVideo
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectFit
            transform: Scale {
                origin.x: video.width / 2
                xScale: view.member.mirror ? -1 : 1
            }
            Component.onCompleted: if (view.connector.hasVideo) view.connector.attachVideo(view.member.id, video.videoSink)
        }
        Item {
            visible: !view.connector.hasVideo
            anchors.fill: parent
            anchors.bottomMargin: 32
            AnimatedAvatarWaves {
                anchors.centerIn: avatar
                width: avatar.width
                height: avatar.height
                avatarSize: avatar.size
                status: view.member.status
                level: view.connector.level
            }
            CustomAvatar {
                id: avatar
                objectName: "expandedAvatar"
                anchors.centerIn: parent
                size: 150
                initials: view.member.initials
                backgroundColor: view.member.color
                hideStatus: true
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: view.connector.pointerMoved()
            onClicked: view.connector.tap()
            onDoubleClicked: view.setFullScreen(view.connector.toggleFullScreen(view.fullScreen))
        }
        Item {
            objectName: "expandedControls"
            anchors.fill: parent
            visible: view.connector.controlsShown

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 70 + 80
                visible: text.length > 0
                text: view.member.statusText
                font: Theme.textTheme.titleSmall.font
                color: Theme.textTheme.titleSmall.color
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "expandedPin"
                visible: view.member.isPinned
                x: 5
                anchors.verticalCenter: plateBox.verticalCenter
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
                id: plateBox
                objectName: "expandedName"
                x: view.member.isPinned ? 42 : 5
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 5 + 50 + 20
                height: 32
                width: name.implicitWidth + 20
                radius: 16
                color: Theme.colorScheme.surfaceVariant
                Text {
                    id: name
                    anchors.centerIn: parent
                    text: view.member.alias
                    font: Theme.primaryTextTheme.titleMedium.font
                    color: Theme.primaryTextTheme.titleMedium.color
                    textFormat: Text.PlainText
                }
            }
            ToolbarButton {
                objectName: "minimizeButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                circle: true
                size: 55
                leftMargin: 0
                rightMargin: 0
                contentInset: 17.5
                asset: view.member.buttons[0].icon
                tooltip: view.member.buttons[0].text
                backgroundColor: Theme.dialogBackground
                tapHandler: () => {
                    if (view.fullScreen)
                        view.setFullScreen(false)
                    view.connector.minimize()
                }
            }
            CallDialogButtonsBar {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                connector: view.connector
            }
        }
    }
}
