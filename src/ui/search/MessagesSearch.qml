import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The search in one chat: the bar's title is the search field (at most 50 characters), its
// cross empties the field or, when empty, leaves like the back arrow; below, the chat's
// messages that hold the text as rows of their authors, oldest first, the text marked in them,
// "No results", and the load indicator while the chat's messages are read. Down goes from the
// field to the rows.
Rectangle {
    id: screen
    required property MessagesSearchConnector connector
    readonly property MessagesSearchState search: connector.search

    objectName: "messagesSearch"
    color: Theme.scaffoldBackground

    function leave() {
        if (field.input)
            field.input.focus = false
        screen.search.close()
    }

    Appbar {
        id: bar
        leadingHandler: () => screen.leave()
        title: Component {
            Item {
                implicitHeight: 40
                TextInput {
                    id: input
                    objectName: "messagesSearchField"
                    anchors.fill: parent
                    verticalAlignment: TextInput.AlignVCenter
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    maximumLength: 50
                    clip: true
                    selectByMouse: true
                    activeFocusOnTab: true
                    onTextChanged: screen.search.setText(text)
                    Keys.onDownPressed: results.forceActiveFocus()
                    Keys.onReturnPressed: results.forceActiveFocus()
                    Component.onCompleted: field.input = input
                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: input.text.length === 0
                        text: Texts.searchMessage
                        textFormat: Text.PlainText
                        font: Theme.textTheme.bodyLarge.font
                        color: Theme.hintText
                    }
                }
            }
        }
        actions: [{ icon: "cross_24", onTap: () => field.cross() }]
    }
    // The field of the bar's title.
    QtObject {
        id: field
        property TextInput input: null
        function cross() {
            if (input && input.text.length > 0)
                input.text = ""
            else
                screen.leave()
        }
    }
    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        SearchResultsList {
            id: results
            anchors.fill: parent
            model: screen.search.results
            search: screen.search.searchText
            avatarOf: id => screen.connector.avatarOf(id)
            onOpened: row => screen.search.openResult(row)
            Keys.onUpPressed: event => {
                if (currentIndex <= 0 && field.input)
                    field.input.forceActiveFocus()
                else
                    event.accepted = false
            }
        }
        Text {
            objectName: "noResults"
            anchors.centerIn: parent
            visible: !screen.search.loading && screen.search.count === 0
            text: Texts.noResults
            textFormat: Text.PlainText
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
        }
        AdaptiveLoadIndicator {
            objectName: "searchLoading"
            anchors.centerIn: parent
            visible: screen.search.loading
            size: 50
        }
    }
    // The field takes the keyboard once the page is in place.
    Timer {
        interval: 300
        running: true
        onTriggered: if (field.input) field.input.forceActiveFocus()
    }
}
