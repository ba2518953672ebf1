import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The settings column of the left panel: the own-profile card, the search field (focused when
// the column opens) and the top level of the settings tree.
Rectangle {
    id: column
    required property SettingsTopLevelConnector connector

    objectName: "settingsTopLevel"
    color: Theme.scaffoldBackground

    SettingsList {
        anchors.fill: parent
        list: column.connector.list
        EmbeddedProfile {
            width: parent.width
            connector: column.connector.profile
        }
        Item {
            width: parent.width
            height: 50
            SearchField {
                id: search
                x: 5
                y: 5
                width: parent.width - 10
                maximumLength: column.connector.maxSearchLength
                onTyped: text => column.connector.typeSearch(text)
                Component.onCompleted: search.focusField()
            }
        }
    }
}
