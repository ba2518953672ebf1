import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// Restore an account or register a new one.
Frame {
    id: page
    required property var connector

    objectName: "startPage"
    scrolling: false
    defaultButton: restore

    Pad {
        topSpace: page.height * 0.1
        Text {
            objectName: "question"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.get("haveIdQuestion")
            color: Theme.primaryTextTheme.bodyLarge.color
            font: Theme.primaryTextTheme.bodyLarge.font
            textFormat: Text.PlainText
        }
    }
    Pad {
        topSpace: page.height * 0.065
        StartButton {
            id: restore
            objectName: "restoreButton"
            text: Texts.get("haveIdAnswer")
            onClicked: page.connector.openRestore()
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartButton {
            objectName: "registerButton"
            accent: false
            text: Texts.get("haveNoIdAnswer")
            onClicked: page.connector.openRegistration()
        }
    }
}
