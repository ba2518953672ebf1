import QtQuick
import Vantrelux.Calls
import Vantrelux.Elements
import Vantrelux.Telephony

// The call in progress: pause notice, talk time or "Connecting...", the name and number, then
// the buttons of the call's state (the DTMF keys in place of the upper row while shown).
Rectangle {
    id: screen
    required property SipCallScreenState callState

    objectName: "sipCallScreen"
    color: Theme.scaffoldBackground

    Column {
        id: texts
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.05 + 40
        width: 460
        spacing: 8
        Text {
            objectName: "sipPaused"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.callState.onHold ? Texts.sipPaused : " "
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            textFormat: Text.PlainText
        }
        Text {
            objectName: "sipCallStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.callState.statusText
            font: Theme.textTheme.headlineMedium.font
            color: Theme.textTheme.headlineMedium.color
            textFormat: Text.PlainText
        }
        Text {
            objectName: "sipCallName"
            visible: screen.callState.contactName.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.callState.contactName
            font: Theme.textTheme.titleLarge.font
            color: Theme.textTheme.titleLarge.color
            textFormat: Text.PlainText
        }
        Text {
            objectName: "sipCallNumber"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.callState.remoteIdentity
            font: Theme.textTheme.titleMedium.font
            color: Theme.textTheme.titleMedium.color
            textFormat: Text.PlainText
        }
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        spacing: 10
        ButtonPad {
            objectName: "sipUpperButtons"
            visible: !screen.callState.keysShown
            model: screen.callState.upperButtons
        }
        ButtonPad {
            objectName: "sipCallKeys"
            visible: screen.callState.keysShown
            model: screen.callState.keys
        }
        ButtonPad {
            objectName: "sipBottomButtons"
            model: screen.callState.bottomButtons
        }
    }
}
