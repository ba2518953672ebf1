import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The call screen for the whole life of a call: the title with its state or live timer, the
// members (a grid of up to six tiles, a side list for the rest), the "Call me back" offer for a
// busy person, and the buttons bar. The back arrow only leaves the screen; the call goes on.
Rectangle {
    id: screen
    required property CallDialogConnector connector

    objectName: "callDialog"
    color: Theme.dialogBackground

    Appbar {
        id: appbar
        leadingHandler: () => screen.connector.back()
        decoration: Component {
            Item {}
        }
        title: Component {
            Column {
                objectName: "callTitle"
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 5
                    Icon {
                        visible: screen.connector.showsTimer
                        anchors.verticalCenter: parent.verticalCenter
                        name: "lock_16"
                    }
                    Loader {
                        active: screen.connector.showsTimer
                        visible: active
                        sourceComponent: LiveVisualTimer {
                            objectName: "callTimer"
                            initialValue: screen.connector.durationMs
                            showHours: true
                            font: Theme.textTheme.bodyLarge.font
                            color: Theme.textTheme.bodyLarge.color
                        }
                    }
                    Text {
                        objectName: "callTopText"
                        visible: !screen.connector.showsTimer
                        text: screen.connector.topText
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.textTheme.bodyLarge.color
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "callStatusText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: text.length > 0
                    text: screen.connector.statusText
                    font: Theme.textTheme.bodySmall.font
                    color: Theme.textTheme.bodySmall.color
                    textFormat: Text.PlainText
                }
            }
        }
        titleAlignment: Qt.AlignHCenter
        actions: [{ component: balance }]
        Component {
            id: balance
            Item {
                width: 60
                height: 1
            }
        }
    }
    Item {
        id: body
        objectName: "callBody"
        anchors.top: appbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: callback.visible ? callback.top : buttonsBar.top
        anchors.bottomMargin: callback.visible ? 10 : 0
        readonly property bool split: screen.connector.membersCount > 6
        readonly property var gridMembers: screen.connector.gridMembers
        readonly property int rows: Math.ceil(gridMembers.length / 3)

        Column {
            id: grid
            objectName: "membersGrid"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width - (body.split ? list.width : 0)
            readonly property real rowHeight: (height - 5 - (body.split ? 5 : 0)) / Math.max(1, body.rows) - 5
            topPadding: 5
            spacing: 5
            Repeater {
                model: body.rows
                delegate: Row {
                    id: gridRow
                    required property int index
                    readonly property var members: body.gridMembers.slice(index * 3, index * 3 + 3)
                    readonly property real tileWidth: Math.min(Window.width / 2, (grid.width - 5 - 3 * 5) / 3 * 3 / Math.max(1, members.length) - 0)
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: grid.rowHeight
                    spacing: 5
                    leftPadding: 5
                    rightPadding: 5
                    Repeater {
                        model: gridRow.members
                        delegate: CallMemberView {
                            required property var modelData
                            member: modelData
                            connector: screen.connector
                            width: Math.min(gridRow.tileWidth, (grid.width - 5 - 5 * gridRow.members.length) / gridRow.members.length)
                            height: gridRow.height
                            level: screen.connector.levels[modelData.id] ?? -1
                            nameScale: screen.connector.nameFontScale
                        }
                    }
                }
            }
        }
        ListView {
            id: list
            objectName: "membersList"
            visible: body.split
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: body.split ? 205 : 0
            clip: true
            topMargin: 5
            spacing: 5
            model: body.split ? screen.connector.listMembers : []
            delegate: CallMemberView {
                required property var modelData
                member: modelData
                connector: screen.connector
                mini: true
                fromGrid: false
                width: 200
                height: 170
                level: screen.connector.levels[modelData.id] ?? -1
            }
        }
    }
    ColoredButton {
        id: callback
        objectName: "callbackButton"
        visible: screen.connector.callbackOffered
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: buttonsBar.top
        text: Texts.askForCallback.toUpperCase()
        pressHandler: () => screen.connector.requestCallback()
    }
    CallDialogButtonsBar {
        id: buttonsBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        connector: screen.connector
    }
}
