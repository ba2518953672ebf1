import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// Sets a new code: typed twice, both entries must match.
Item {
    id: screen
    required property CodeChangeConnector connector

    objectName: "changeAccessCode"
    // Digits typed while the back arrow has the focus still go to the pad.
    Keys.onPressed: (event) => { event.accepted = code.pad.pressKey(event.key) }

    AccessCode {
        id: code
        anchors.fill: parent
        pad.setMode: true
        pad.setUpTitle: screen.connector.setUpTitle
        pad.repeatTitle: screen.connector.repeatTitle
        onEscapePressed: screen.connector.cancel()
        Connections {
            target: code.pad
            function onCodeSet(value) {
                screen.connector.setCode(value)
                screen.connector.finish()
            }
            function onRefused() { screen.connector.showError() }
        }
    }
    AppBar {
        y: code.contentTop
        title: screen.connector.title
        onBack: screen.connector.cancel()
    }
}
