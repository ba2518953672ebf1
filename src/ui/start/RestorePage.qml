import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The account id and the backup's password; then the download's progress until the program
// moves on, or the form again after a failure.
Frame {
    id: page
    required property RestorePageConnector connector
    readonly property bool restoring: connector.progress > -1
    property bool obscured: true

    objectName: "restorePage"
    header: page.restoring ? emptyHeader : picture
    defaultButton: page.restoring ? null : load
    onEscapePressed: if (!page.restoring) page.connector.back()

    Component {
        id: picture
        Picture { name: "register_page_icon" }
    }
    Component {
        id: emptyHeader
        Item { width: 1; height: 1 }
    }

    // The form.
    Pad {
        visible: !page.restoring
        topSpace: page.height * 0.025
        BodyText {
            text: Texts.restoreTitle
        }
    }
    Pad {
        visible: !page.restoring
        topSpace: page.height * 0.025
        StartField {
            id: idField
            objectName: "idField"
            hint: Texts.restoreIdHint
            input.focus: true
        }
    }
    Pad {
        visible: !page.restoring
        topSpace: page.height * 0.01
        StartField {
            id: passwordField
            objectName: "passwordField"
            // 0.6 of the right panel's width, centred on the column.
            width: 0.6 * page.rightWidth
            anchors.horizontalCenter: parent.horizontalCenter
            hint: Texts.enterPasswordHint
            obscured: page.obscured
            leftInset: 30
            rightInset: 30
            Icon {
                id: eye
                objectName: "eyeButton"
                readonly property real radius: 4
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "eye_20"
                size: 16
                color: page.obscured ? Theme.icon : Theme.primaryColor
                activeFocusOnTab: true
                Keys.onSpacePressed: page.obscured = !page.obscured
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.obscured = !page.obscured
                }
                FocusRing {}
            }
        }
    }
    Pad {
        visible: !page.restoring
        topSpace: page.height * 0.025
        StartButton {
            id: load
            objectName: "loadButton"
            text: Texts.restoreLoginButton
            enabled: page.connector.canLoad(idField.text, passwordField.text)
            onClicked: page.connector.load(idField.text, passwordField.text)
        }
    }
    Pad {
        visible: !page.restoring
        topSpace: page.height * 0.025
        StartButton {
            objectName: "backButton"
            accent: false
            text: Texts.back
            onClicked: page.connector.back()
        }
    }

    // The progress.
    Item {
        visible: page.restoring
        width: parent.width
        height: visible ? 250 : 0
        Rectangle {
            anchors.centerIn: parent
            width: 160
            height: 160
            radius: 80
            color: "transparent"
            border.color: Theme.primaryColor
            border.width: 6
            Text {
                objectName: "progressText"
                anchors.centerIn: parent
                text: Math.round(Math.max(0, page.connector.progress)) + "%"
                color: Theme.primaryColor
                font: Theme.primaryTextTheme.titleLarge.font
                textFormat: Text.PlainText
            }
        }
    }
    Pad {
        visible: page.restoring
        BodyText {
            text: Texts.loading
            color: Theme.primaryColor
        }
    }
    Pad {
        visible: page.restoring
        topSpace: page.height * 0.05
        BodyText {
            text: Texts.doNotCloseApp
        }
    }
}
