import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The page "/createBackup": the account's ID to copy, the password twice, the expiry of a
// one-off backup, the information that must have been on screen, and the button. While the
// backup runs the form gives way to the upload's percentage.
Rectangle {
    id: page
    required property BackupCreatorConnector connector
    property bool obscurePassword: true
    property bool obscureRepeat: true
    readonly property bool running: connector.progress >= 0

    objectName: "backupCreator"
    color: Theme.scaffoldBackground

    function releaseFocus() {
        page.forceActiveFocus()
    }

    Appbar {
        id: bar
        width: parent.width
        titleText: Texts.backupSettings
        leadingHandler: () => page.connector.close()
    }
    Flickable {
        id: flick
        objectName: "backupCreatorList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        readonly property bool endInView: column.y + marker.y <= contentY + height
        onEndInViewChanged: if (endInView) page.connector.markInfoSeen()
        Component.onCompleted: if (endInView) page.connector.markInfoSeen()

        TapHandler {
            onTapped: page.releaseFocus()
            onLongPressed: page.releaseFocus()
        }
        ScrollAccelerator {
            flickable: flick
        }

        Column {
            id: column
            x: page.width * 0.05
            y: 10
            width: page.width * 0.9
            spacing: 10

            Text {
                text: Texts.yourVantreluxIdExtendedLabel.toUpperCase()
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
            Rectangle {
                objectName: "backupIdRow"
                width: parent.width
                height: 45
                radius: 10
                color: Theme.colorScheme.surface
                Text {
                    objectName: "backupServerId"
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 54
                    elide: Text.ElideMiddle
                    text: page.connector.serverId
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                }
                Icon {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "copy_24"
                    color: Theme.primaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        page.releaseFocus()
                        page.connector.copyId()
                    }
                }
            }
            Text {
                visible: !page.running
                text: Texts.password.toUpperCase()
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
            Repeater {
                model: page.running ? 0 : 2
                delegate: Rectangle {
                    id: fieldBox
                    required property int index
                    readonly property bool obscured: index === 0 ? page.obscurePassword
                                                                 : page.obscureRepeat
                    objectName: index === 0 ? "passwordBox" : "repeatBox"
                    width: column.width
                    height: 45
                    radius: 10
                    color: Theme.colorScheme.surface
                    TextInput {
                        id: input
                        objectName: fieldBox.index === 0 ? "passwordField" : "repeatField"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 50
                        clip: true
                        activeFocusOnTab: true
                        echoMode: fieldBox.obscured ? TextInput.Password : TextInput.Normal
                        passwordCharacter: "•"
                        selectByMouse: false
                        persistentSelection: false
                        font: Theme.textTheme.bodyMedium.font
                        color: Theme.textTheme.bodyMedium.color
                        text: fieldBox.index === 0 ? page.passwordText : page.repeatText
                        onTextEdited: {
                            if (fieldBox.index === 0)
                                page.passwordText = text
                            else
                                page.repeatText = text
                        }
                        Text {
                            visible: input.text.length === 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: fieldBox.index === 0 ? Texts.enterPasswordHint
                                                       : Texts.repeatPasswordHint
                            font: Theme.textTheme.bodyMedium.font
                            color: Theme.hintText
                        }
                    }
                    Icon {
                        objectName: fieldBox.index === 0 ? "passwordEye" : "repeatEye"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "eye_20"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: {
                                if (fieldBox.index === 0)
                                    page.obscurePassword = !page.obscurePassword
                                else
                                    page.obscureRepeat = !page.obscureRepeat
                            }
                        }
                    }
                }
            }
            Item {
                objectName: "expiryRow"
                visible: !page.running && page.connector.needsExpiration
                width: parent.width
                height: 40
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.backupExpirationPeriod
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                }
                LinkButton {
                    objectName: "expiryLink"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.connector.periodText
                    pressHandler: () => {
                        page.releaseFocus()
                        page.connector.showPicker()
                    }
                }
            }
            CircularProgress {
                objectName: "backupProgress"
                visible: page.running
                anchors.horizontalCenter: parent.horizontalCenter
                percentage: Math.max(0, page.connector.progress)
            }
            Column {
                visible: !page.running
                width: parent.width
                spacing: 10
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: Texts.attention
                    font.pixelSize: Theme.textTheme.bodyMedium.font.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.textTheme.bodyMedium.color
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: Texts.backupPasswordInfo1 + "\n\n" + Texts.backupPasswordInfo2
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: Texts.backupPasswordInfo3
                    font: Theme.textTheme.bodyMedium.font
                    color: Theme.textTheme.bodyMedium.color
                }
            }
            Item {
                id: marker
                objectName: "backupInfoEnd"
                width: 1
                height: 1
            }
            ColoredButton {
                objectName: "backupButton"
                visible: !page.running
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.connector.buttonTitle
                pressHandler: () => {
                    page.releaseFocus()
                    page.connector.create(page.passwordText, page.repeatText)
                }
            }
        }
    }
    property string passwordText
    property string repeatText
}
