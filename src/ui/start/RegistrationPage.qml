import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The nickname of a new account.
Frame {
    id: page
    required property RegistrationPageConnector connector
    readonly property bool nicknameValid: connector.nicknameValid(field.text)

    objectName: "registrationPage"
    header: Picture { name: "register_page_icon"; topSpace: page.height * 0.12 }
    defaultButton: proceed
    onEscapePressed: page.connector.back()

    Pad {
        topSpace: page.height * 0.075
        BodyText {
            text: Texts.registerTitle
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartField {
            id: field
            objectName: "nicknameField"
            hint: Texts.enterNicknameHint
            input.focus: true
            onTextChanged: page.connector.setNickname(text)
        }
    }
    Pad {
        topSpace: page.height * 0.07
        StartButton {
            id: proceed
            objectName: "continueButton"
            // Hidden, not disabled, while the name is empty; the place stays.
            opacity: page.nicknameValid ? 1 : 0
            enabled: page.nicknameValid
            text: Texts.continueButton
            onClicked: page.connector.proceed()
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartButton {
            objectName: "backButton"
            accent: false
            text: Texts.back
            onClicked: page.connector.back()
        }
    }
}
