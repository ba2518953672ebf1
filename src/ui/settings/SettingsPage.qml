import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The right panel's "/settings": a bar with the back arrow over the page of one settings item.
Rectangle {
    id: page
    required property SettingsListConnector connector

    objectName: "settingsPage"
    color: Theme.scaffoldBackground

    Appbar {
        id: bar
        width: parent.width
        leadingHandler: () => page.connector.close()
    }
    SettingsList {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        list: page.connector
    }
}
