import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The GIF tab of the smileys bar: the trending GIFs of the GIF service, or those found for the
// query of the search row (only `withSearch`, in the expanded bar), in a grid of three columns
// when the window is wider than high and two otherwise; more load as the grid nears its end and a
// pull at its top loads them again. A tap picks a GIF: it is stored and handed on (`selected`);
// the processing layer covers the grid meanwhile. Without the service's settings the tab says
// that GIFs are not set up.
Item {
    id: bar
    required property GifsSearchState picker
    signal selected(string name, string path)
    signal closeRequested()

    readonly property int columns: Window.width > Window.height ? 3 : 2

    objectName: "gifsBar"

    Component.onCompleted: if (picker.configured) picker.start()

    Connections {
        target: bar.picker
        function onPicked(name: string, path: string) { bar.selected(name, path) }
        function onCloseRequested() { bar.closeRequested() }
        function onQueryReplaced() {
            if (field.text !== bar.picker.query)
                field.text = bar.picker.query
        }
        function onFocusRequested() { field.forceActiveFocus() }
        function onFocusCleared() { field.focus = false }
        function onScrollToTopRequested() { grid.positionViewAtBeginning() }
    }

    Text {
        objectName: "gifsNotSetUp"
        anchors.centerIn: parent
        width: parent.width - 40
        visible: !bar.picker.configured
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Texts.gifsNotSetUp
        font: Theme.textTheme.bodyLarge.font
        color: Theme.hintText
        textFormat: Text.PlainText
    }

    Item {
        id: searchRow
        objectName: "gifsSearchRow"
        visible: bar.picker.configured && bar.picker.withSearch
        width: parent.width
        height: visible ? 50 : 0
        ToolbarButton {
            id: searchButton
            objectName: "gifsSearchButton"
            anchors.verticalCenter: parent.verticalCenter
            asset: bar.picker.searchMode ? "arrow_left_24" : "search_24"
            keyboard: true
            circle: true
            size: 44
            leftMargin: 2
            rightMargin: 2
            tapHandler: () => bar.picker.searchButtonPressed()
        }
        TextInput {
            id: field
            objectName: "gifsQuery"
            anchors.left: searchButton.right
            anchors.leftMargin: 6
            anchors.right: arrow.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            maximumLength: 50
            clip: true
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            selectionColor: Theme.selectionBackground
            focus: bar.picker.withSearch
            onTextEdited: bar.picker.setQuery(text)
            onActiveFocusChanged: bar.picker.setQueryFocused(activeFocus)
            Text {
                anchors.fill: parent
                visible: field.text.length === 0
                text: Texts.search
                font: field.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
        }
        Icon {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_down_simple_24"
        }
    }

    Item {
        id: area
        visible: bar.picker.configured
        anchors.top: searchRow.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        AdaptiveLoadIndicator {
            objectName: "gifsLoading"
            anchors.centerIn: parent
            visible: bar.picker.phase === "loading"
            size: 50
        }
        Text {
            objectName: "gifsNoResults"
            anchors.centerIn: parent
            visible: bar.picker.phase === "empty"
            text: Texts.noResults
            font: Theme.textTheme.bodyLarge.font
            color: Theme.hintText
            textFormat: Text.PlainText
        }
        ProcessingWrapper {
            anchors.fill: parent
            visible: bar.picker.phase === "results"
            processing: bar.picker.processing

            GridView {
                id: grid
                objectName: "gifsGrid"
                anchors.fill: parent
                clip: true
                cellWidth: Math.floor(width / bar.columns)
                cellHeight: Math.floor(cellWidth * 3 / 4)
                model: bar.picker.results
                // A pull at the top, let go, loads the current query again.
                property bool pulled: false
                onContentYChanged: {
                    if (contentY < originY - 60 && dragging)
                        pulled = true
                    if (contentHeight > 0 && contentY + height > originY + contentHeight - 2 * cellHeight)
                        bar.picker.loadMore()
                }
                onDraggingChanged: {
                    if (!dragging && pulled) {
                        pulled = false
                        bar.picker.refresh()
                    }
                }
                onMovementStarted: if (field.activeFocus) field.focus = false
                delegate: Item {
                    id: cell
                    required property string gifId
                    required property string preview
                    required property int index
                    objectName: "gifCell"
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 6
                        color: Theme.colorScheme.surface
                        clip: true
                        AnimatedImage {
                            objectName: "gifPreview"
                            anchors.fill: parent
                            source: cell.preview
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            playing: status === AnimatedImage.Ready && bar.visible
                        }
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: bar.picker.pick(cell.index) }
                }
            }
            ScrollAccelerator {
                flickable: grid
            }
        }
    }
}
