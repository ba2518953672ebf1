import QtQuick
import Vantrelux.Calls
import Vantrelux.Elements

// The telephone number with its country: the dial code opens the country list with its search;
// the number is formatted as it is typed and checked on every change.
Column {
    id: phone
    required property PhoneNumberInput input
    property bool picking: false

    objectName: "phoneInput"
    width: parent ? parent.width : 300
    spacing: 6

    Row {
        spacing: 10
        Text {
            objectName: "phoneCountry"
            text: phone.input.dialCode + " " + phone.input.region
            font.family: Theme.primaryTextTheme.bodyLarge.font.family
            font.pixelSize: 22
            color: Theme.primaryTextTheme.bodyLarge.color
            textFormat: Text.PlainText
            MouseArea {
                anchors.fill: parent
                onClicked: phone.picking = !phone.picking
            }
        }
        TextInput {
            id: number
            objectName: "phoneNumber"
            width: phone.width - x
            text: phone.input.text
            font.family: Theme.primaryTextTheme.bodyLarge.font.family
            font.pixelSize: 22
            color: Theme.primaryTextTheme.bodyLarge.color
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onTextEdited: phone.input.setInput(text)
        }
    }
    Text {
        objectName: "phoneError"
        visible: text !== ""
        text: phone.input.errorText
        font: Theme.textTheme.labelSmall.font
        color: Theme.colorScheme.error
        textFormat: Text.PlainText
    }
    Column {
        visible: phone.picking
        width: phone.width
        spacing: 4
        TextInput {
            objectName: "countrySearch"
            width: parent.width
            text: phone.input.countrySearch
            font: Theme.primaryTextTheme.bodyMedium.font
            color: Theme.primaryTextTheme.bodyMedium.color
            onTextEdited: phone.input.countrySearch = text
            Text {
                visible: parent.text === ""
                text: Texts.phoneCountrySearch
                font: Theme.primaryTextTheme.bodyMedium.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
        }
        ListView {
            objectName: "countryList"
            width: parent.width
            height: 200
            clip: true
            model: phone.input.countries
            delegate: Text {
                required property int index
                required property string name
                required property string dialCode
                width: ListView.view.width
                text: name + "  " + dialCode
                font: Theme.primaryTextTheme.bodyMedium.font
                color: Theme.primaryTextTheme.bodyMedium.color
                textFormat: Text.PlainText
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        phone.input.chooseCountry(parent.index)
                        phone.picking = false
                    }
                }
            }
        }
    }
}
