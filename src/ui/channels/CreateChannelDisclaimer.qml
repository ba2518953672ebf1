import QtQuick
import Vantrelux.Connectors
import Vantrelux.Start

// The channel terms as a dialog; accepting them closes it and opens the channel creator.
Item {
    id: dialog
    required property DocumentConnector connector
    property var creator: null
    signal done(var result)

    objectName: "createChannelDisclaimer"
    implicitWidth: 460
    implicitHeight: 560
    Disclaimer {
        anchors.fill: parent
        connector: dialog.connector
        onAccepted: {
            const open = dialog.creator
            dialog.done(true)
            if (open)
                open()
        }
    }
}
