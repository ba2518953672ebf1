import QtQuick
import Vantrelux.Connectors
import Vantrelux.Start

// Asks for the access code or the parental-control code. It may be left without the code only
// when its connector says so; the right code closes it and runs what waited behind it.
Item {
    id: screen
    required property CodeCheckConnector connector

    objectName: "lockScreen"
    // Digits typed while the back arrow has the focus still go to the pad.
    Keys.onPressed: (event) => { event.accepted = code.pad.pressKey(event.key) }

    AccessCode {
        id: code
        anchors.fill: parent
        allowBiometrics: screen.connector.allowBiometrics
        pad.checker: screen.connector
        pad.enterTitle: screen.connector.title
        onEscapePressed: if (screen.connector.canCancel) screen.connector.cancel()
        Connections {
            target: code.pad
            function onSucceeded() { screen.connector.unlock() }
            function onRefused() { screen.connector.showError() }
        }
    }
    AppBar {
        y: code.contentTop
        visible: screen.connector.canCancel
        title: screen.connector.title
        onBack: screen.connector.cancel()
    }
}
