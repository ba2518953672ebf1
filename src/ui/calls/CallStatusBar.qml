import QtQuick
import Vantrelux.Connectors
import Vantrelux.Calls
import Vantrelux.Elements

// The strip above the lists while a call runs: its kind and live time, who takes part, and the
// microphone and end buttons; a tap on the texts opens the call screen.
Rectangle {
    id: bar
    required property CallStatusBarConnector connector
    // When the bar was built: the timer counts on from the call's duration then.
    property double builtAt: Date.now()
    property double now: builtAt

    objectName: "callStatusBar"
    width: parent ? parent.width : 360
    height: 50
    color: Theme.colorScheme.primaryContainer

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.disabled
    }
    Timer {
        interval: 1000
        repeat: true
        running: bar.connector.inProgress
        onTriggered: bar.now = Date.now()
    }
    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Row {
            Text {
                objectName: "callTitle"
                text: bar.connector.title
                font: Theme.primaryTextTheme.labelSmall.font
                color: Theme.primaryTextTheme.labelSmall.color
                textFormat: Text.PlainText
            }
            Text {
                objectName: "callTimer"
                visible: bar.connector.inProgress
                text: CallElements.timerText(bar.connector.durationMs + Math.max(0, bar.now - bar.builtAt), true)
                font: Theme.textTheme.labelSmall.font
                color: Theme.textTheme.labelSmall.color
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "callMembers"
            width: parent.width
            text: bar.connector.membersText
            font: Theme.primaryTextTheme.bodyLarge.font
            color: Theme.primaryTextTheme.bodyLarge.color
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: texts
        onClicked: bar.connector.showCallScreen()
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        CallButton {
            objectName: "microphoneButton"
            visible: bar.connector.inProgress
            icon: bar.connector.microphoneMuted ? "microphone_crossed_24" : "microphone_24"
            fill: bar.connector.microphoneMuted ? Theme.buttonBackground : "transparent"
            iconColor: bar.connector.microphoneMuted ? Theme.buttonText : Theme.icon
            borderWidth: bar.connector.microphoneMuted ? 0 : 1
            onClicked: bar.connector.toggleMicrophoneMute()
        }
        CallButton {
            objectName: "endCallButton"
            icon: "call_end_24"
            fill: Theme.colorScheme.error
            iconColor: Theme.buttonText
            onClicked: bar.connector.hangup()
        }
    }
}
