import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// The catalogue's filter: a category and a language, each chosen from the service's list headed
// by "All". It opens and closes as the channels screen says.
SpoilerBar {
    id: bar
    required property ChannelsConnector connector

    objectName: "channelFilterBar"
    Component.onCompleted: bar.toggle(bar.connector.filterShown)
    Connections {
        target: bar.connector
        function onScreenChanged() {
            bar.toggle(bar.connector.filterShown)
        }
    }
    Rectangle {
        width: bar.width
        height: 87
        color: Theme.colorScheme.primaryContainer
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.disabled
        }
        Column {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 7
            FilterRow {
                objectName: "categoryRow"
                width: parent.width
                label: Texts.category
                current: bar.connector.categoryTitle
                items: bar.connector.categoryTitles
                choose: bar.connector.chooseCategory
            }
            FilterRow {
                objectName: "languageRow"
                width: parent.width
                label: Texts.language
                current: bar.connector.languageTitle
                items: bar.connector.languageTitles
                choose: bar.connector.chooseLanguage
            }
        }
    }
}
