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
    readonly property alias dial: dialState

    objectName: "sipMainScreen"
    color: Theme.scaffoldBackground
    focus: true

    SipDialPadState {
        id: dialState
        objectName: "sipDialPadState"
        connector: screen.connector
    }
    PhoneNumberInput {
        id: countries
        region: dialState.region
    }

    Keys.onPressed: (event) => {
        if (dialState.callShown || !dialState.hasAccount)
            return
        if (event.key === Qt.Key_Backspace) {
            dialState.backspace()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            dialState.submit()
            event.accepted = true
        } else if (event.text.length === 1 && "0123456789*#".indexOf(event.text) >= 0) {
            dialState.pressKey(event.text)
            event.accepted = true
        }
    }

    Appbar {
        id: bar
        visible: !dialState.callShown
        titleText: Texts.sipTitle
        leadingHandler: () => screen.connector.close()
        actions: dialState.hasAccount ? [{ component: balance }, { component: historyButton }] : []
    }
    Component {
        id: historyButton
        Item {
            objectName: "sipHistoryButton"
            width: 40
            height: 56
            Icon {
                anchors.centerIn: parent
                name: "history_24"
                color: Theme.colorScheme.secondaryContainer
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialState.openHistory()
            }
        }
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
                text: dialState.balanceText
                font: Theme.textTheme.titleMedium.font
                color: Theme.primaryColor
                textFormat: Text.PlainText
            }
        }
    }

    Item {
        id: body
        visible: !dialState.callShown
        anchors.horizontalCenter: parent.horizontalCenter
        y: screen.height * 0.05 + 65
        width: 460
        height: screen.height - y

        Text {
            objectName: "sipErrorView"
            visible: dialState.error
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.StyledText
            text: Texts.sipError + ", <font color=\"" + Theme.primaryColor + "\">"
                  + Texts.retryButton + "</font>"
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dialState.retry()
            }
        }
        AdaptiveLoadIndicator {
            visible: dialState.loading
            anchors.horizontalCenter: parent.horizontalCenter
            size: 50
        }
        WelcomeScreen {
            visible: !dialState.error && !dialState.loading && !dialState.hasAccount
            width: parent.width
        }
        Column {
            id: content
            objectName: "sipDialContent"
            visible: !dialState.error && !dialState.loading && dialState.hasAccount
            width: parent.width
            spacing: 12

            Row {
                spacing: 10
                width: parent.width
                Text {
                    objectName: "sipCountry"
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialState.dialCode + " " + dialState.region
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
                    text: dialState.fieldText
                    font.family: Theme.primaryTextTheme.bodyLarge.font.family
                    font.pixelSize: 28
                    color: Theme.textTheme.headlineSmall.color
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    onTextEdited: dialState.editField(text)
                    onCursorPositionChanged: dialState.caret = cursorPosition
                    Keys.onReturnPressed: dialState.submit()
                    Keys.onEnterPressed: dialState.submit()
                    Connections {
                        target: dialState
                        function onFieldChanged() { field.cursorPosition = dialState.caret }
                    }
                }
            }
            Text {
                objectName: "sipContactName"
                visible: dialState.contactName.length > 0
                text: dialState.contactName
                font: Theme.textTheme.titleMedium.font
                color: Theme.textTheme.titleMedium.color
                textFormat: Text.PlainText
            }
            DialPad {
                anchors.horizontalCenter: parent.horizontalCenter
                model: dialState.keys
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
                    color: dialState.callButtonEnabledLook ? dialState.callButtonColor
                                                       : Theme.buttonDisabledBackground
                    Icon {
                        anchors.centerIn: parent
                        name: "call_24"
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialState.submit()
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
                        onClicked: dialState.backspace()
                        onPressAndHold: dialState.clearField()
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
                            dialState.region = parent.region
                            picker.visible = false
                        }
                    }
                }
            }
        }
    }

    CallScreen {
        anchors.fill: parent
        visible: dialState.callShown
        callState: dialState.callScreen
    }
}
