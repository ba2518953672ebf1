import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// Sets a new code: typed twice, both entries must match.
Item {
    id: screen
    required property var connector

    objectName: "changeAccessCode"

    AccessCode {
        id: code
        anchors.fill: parent
        pad.setMode: true
        pad.setUpTitle: screen.connector.setUpTitle
        pad.repeatTitle: screen.connector.repeatTitle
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
        title: screen.connector.title
        onBack: screen.connector.cancel()
    }
}
