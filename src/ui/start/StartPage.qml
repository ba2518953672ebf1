import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// Restore an account or register a new one.
Frame {
    id: page
    required property StartPageConnector connector

    objectName: "startPage"
    scrolling: false
    defaultButton: restore

    Pad {
        topSpace: page.height * 0.1
        BodyText {
            objectName: "question"
            text: Texts.haveIdQuestion
        }
    }
    Pad {
        topSpace: page.height * 0.065
        StartButton {
            id: restore
            objectName: "restoreButton"
            text: Texts.haveIdAnswer
            onClicked: page.connector.openRestore()
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartButton {
            objectName: "registerButton"
            accent: false
            text: Texts.haveNoIdAnswer
            onClicked: page.connector.openRegistration()
        }
    }
}
