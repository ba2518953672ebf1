import QtQuick
import Vantrelux.Calls
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Telephony

// The telephone screen: balance and history in the bar, the number with its country, the dial
// pad and the call button; the call screen over everything while a call exists.
Rectangle {
    id: screen
    required property SipMainScreenConnector connector
    readonly property alias dial: state

    objectName: "sipMainScreen"
    color: Theme.scaffoldBackground
    focus: true

    SipDialPadState {
        id: state
        objectName: "sipDialPadState"
        connector: screen.connector
    }
    PhoneNumberInput {
        id: countries
        region: state.region
    }

    Keys.onPressed: (event) => {
        if (state.callShown || !state.hasAccount)
            return
        if (event.key === Qt.Key_Backspace) {
            state.backspace()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            state.submit()
            event.accepted = true
        } else if (event.text.length === 1 && "0123456789*#".indexOf(event.text) >= 0) {
            state.pressKey(event.text)
            event.accepted = true
        }
    }

    Appbar {
        id: bar
        visible: !state.callShown
        titleText: Texts.sipTitle
        leadingHandler: () => screen.connector.close()
        actions: state.hasAccount ? [{ component: balance },
                                     { icon: "history_24", onTap: () => state.openHistory() }]
                                  : []
    }
    Component {
        id: balance
        Row {
            objectName: "sipBalance"
            spacing: 6
            height: 56
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "wallet_24"
                color: Theme.primaryColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: state.balanceText
                font: Theme.textTheme.titleMedium.font
                color: Theme.primaryColor
                textFormat: Text.PlainText
            }
        }
    }

    Item {
        id: body
        visible: !state.callShown
        anchors.horizontalCenter: parent.horizontalCenter
        y: screen.height * 0.05 + 65
        width: 460
        height: screen.height - y

        Text {
            objectName: "sipErrorView"
            visible: state.error
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.StyledText
            text: Texts.sipError + ", <font color=\"" + Theme.primaryColor + "\">"
                  + Texts.retryButton + "</font>"
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: state.retry()
            }
        }
        AdaptiveLoadIndicator {
            visible: state.loading
            anchors.horizontalCenter: parent.horizontalCenter
            size: 50
        }
        WelcomeScreen {
            visible: !state.error && !state.loading && !state.hasAccount
            width: parent.width
        }
        Column {
            id: content
            objectName: "sipDialContent"
            visible: !state.error && !state.loading && state.hasAccount
            width: parent.width
            spacing: 12

            Row {
                spacing: 10
                width: parent.width
                Text {
                    objectName: "sipCountry"
                    anchors.verticalCenter: parent.verticalCenter
                    text: state.dialCode + " " + state.region
                    font.family: Theme.primaryTextTheme.bodyLarge.font.family
                    font.pixelSize: 22
                    color: Theme.primaryColor
                    textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: picker.visible = !picker.visible
                    }
                }
                TextInput {
                    id: field
                    objectName: "sipNumberField"
                    width: content.width - x
                    text: state.fieldText
                    font.family: Theme.primaryTextTheme.bodyLarge.font.family
                    font.pixelSize: 28
                    color: Theme.textTheme.headlineSmall.color
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    onTextEdited: state.editField(text)
                    onCursorPositionChanged: state.caret = cursorPosition
                    Keys.onReturnPressed: state.submit()
                    Keys.onEnterPressed: state.submit()
                    Connections {
                        target: state
                        function onFieldChanged() { field.cursorPosition = state.caret }
                    }
                }
            }
            Text {
                objectName: "sipContactName"
                visible: state.contactName.length > 0
                text: state.contactName
                font: Theme.textTheme.titleMedium.font
                color: Theme.textTheme.titleMedium.color
                textFormat: Text.PlainText
            }
            DialPad {
                anchors.horizontalCenter: parent.horizontalCenter
                model: state.keys
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 260
                height: 60
                Rectangle {
                    objectName: "sipCallButton"
                    x: 105
                    y: 5
                    width: 50
                    height: 50
                    radius: 25
                    color: state.callButtonEnabledLook ? state.callButtonColor
                                                       : Theme.buttonDisabledBackground
                    Icon {
                        anchors.centerIn: parent
                        name: "call_24"
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: state.submit()
                    }
                }
                Icon {
                    objectName: "sipBackspace"
                    x: 205
                    y: 5
                    name: "pointer_left_cross_50"
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: state.backspace()
                        onPressAndHold: state.clearField()
                    }
                }
            }
        }
        // The countries, searched by name or dial code.
        Rectangle {
            id: picker
            objectName: "sipCountryPicker"
            visible: false
            y: 48
            width: parent.width
            height: 320
            color: Theme.dialogBackground
            border.color: Theme.fieldBorder
            TextInput {
                id: search
                x: 10
                y: 8
                width: parent.width - 20
                font: Theme.textTheme.bodyLarge.font
                color: Theme.textTheme.bodyLarge.color
                onTextEdited: countries.countrySearch = text
            }
            ListView {
                y: 40
                width: parent.width
                height: parent.height - 40
                clip: true
                model: countries.countries
                delegate: Text {
                    required property string region
                    required property string name
                    required property string dialCode
                    width: ListView.view.width
                    height: 32
                    leftPadding: 10
                    verticalAlignment: Text.AlignVCenter
                    text: name + "  " + dialCode
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                    textFormat: Text.PlainText
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            state.region = parent.region
                            picker.visible = false
                        }
                    }
                }
            }
        }
    }

    CallScreen {
        anchors.fill: parent
        visible: state.callShown
        callState: state.callScreen
    }
}
