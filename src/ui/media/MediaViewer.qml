import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vantrelux.Connectors
import Vantrelux.Elements

// The media viewer over the whole window: one page at a time on the theme's dark primary
// colour, paged by the side zones, the arrow keys and swipes (wrapping around, 300 ms); the bar
// with the title and the buttons; the current file's download ring, whose tap cancels it; the
// file's menu on the bar's "more" and on a right click; Space plays or pauses a video.
Rectangle {
    id: viewer
    required property MediaViewerConnector connector
    // +1: the new page comes from the right; -1: from the left.
    property int direction: 1

    function showNext() {
        viewer.direction = 1
        viewer.connector.next()
    }
    function showPrevious() {
        viewer.direction = -1
        viewer.connector.previous()
    }
    function openMenu(anchorItem, x, y) {
        if (viewer.connector.fileActions.length === 0)
            return
        menu.parent = anchorItem
        menu.x = x
        menu.y = y
        menu.open()
    }

    objectName: "mediaViewer"
    color: Theme.darkPrimaryColor
    focus: true
    Component.onCompleted: {
        forceActiveFocus()
        Qt.callLater(viewer.connector.opened)
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left) {
            viewer.direction = -1
        } else if (event.key === Qt.Key_Right) {
            viewer.direction = 1
        }
        if (viewer.connector.keyPressed(event.key)) {
            event.accepted = true
            return
        }
        const shown = pages.count > 0 ? pages.itemAt(0) : null
        if (event.key === Qt.Key_Space && shown && shown.videoState) {
            shown.videoState.playPause()
            event.accepted = true
        }
    }

    Item {
        id: body
        objectName: "viewerBody"
        anchors.fill: parent
        clip: true

        Repeater {
            id: pages
            // One page, made afresh for each position.
            model: [viewer.connector.currentIndex]
            delegate: Loader {
                id: pageLoader
                required property int modelData
                readonly property var page: viewer.connector.pages[modelData]
                readonly property var videoState: page.video && item ? item.pageState : null
                // Names the position shown, for the screen report.
                objectName: "viewerPage" + modelData
                width: body.width
                height: body.height
                sourceComponent: page.video ? videoPage : imagePage
                NumberAnimation on x {
                    running: viewer.connector.count > 1
                    from: viewer.direction * body.width
                    to: 0
                    duration: 300
                    easing.type: Easing.OutCubic
                }
                Component {
                    id: imagePage
                    ImageItem {
                        connector: viewer.connector
                        page: pageLoader.page
                        pageIndex: pageLoader.modelData
                    }
                }
                Component {
                    id: videoPage
                    VideoItem {
                        connector: viewer.connector
                        page: pageLoader.page
                        pageIndex: pageLoader.modelData
                    }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: eventPoint => viewer.openMenu(body, eventPoint.position.x,
                                                            eventPoint.position.y)
                }
            }
        }
        DragHandler {
            id: swipe
            target: null
            enabled: viewer.connector.swipeEnabled
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: {
                if (active)
                    return
                if (translation.x < -body.width / 5)
                    viewer.showNext()
                else if (translation.x > body.width / 5)
                    viewer.showPrevious()
            }
        }
        // The side zones; without bars they still page, without arrows.
        Repeater {
            model: viewer.connector.count > 1 ? [-1, 1] : []
            delegate: MouseArea {
                required property int modelData
                objectName: modelData < 0 ? "viewerPrevious" : "viewerNext"
                width: Math.min(96, body.width / 5)
                height: body.height - 112
                y: 56
                x: modelData < 0 ? 0 : body.width - width
                cursorShape: Qt.PointingHandCursor
                onClicked: modelData < 0 ? viewer.showPrevious() : viewer.showNext()
                Icon {
                    anchors.centerIn: parent
                    visible: !viewer.connector.barsHidden
                    name: parent.modelData < 0 ? "arrow_left_24" : "arrow_right_24"
                    color: "white"
                    opacity: 0.4
                }
            }
        }
        // The current file's download: its percent around the cross that cancels it.
        Rectangle {
            objectName: "viewerDownload"
            visible: viewer.connector.isLoading
            width: 104
            height: 120
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.7)
            anchors.centerIn: parent
            Item {
                id: ring
                width: 64
                height: 64
                x: (parent.width - width) / 2
                y: 14
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Qt.rgba(1, 1, 1, 0.3)
                        strokeWidth: 5
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: 32
                            centerY: 32
                            radiusX: 29
                            radiusY: 29
                            startAngle: 0
                            sweepAngle: 360
                        }
                    }
                    ShapePath {
                        strokeColor: "white"
                        strokeWidth: 5
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: 32
                            centerY: 32
                            radiusX: 29
                            radiusY: 29
                            startAngle: -90
                            sweepAngle: 360 * viewer.connector.downloadProgress / 100
                        }
                    }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "cross_20"
                    color: "white"
                }
                MouseArea {
                    objectName: "viewerCancelDownload"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: viewer.connector.cancelDownload()
                }
            }
            Text {
                objectName: "viewerPercents"
                anchors.top: ring.bottom
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.percents(String(viewer.connector.downloadProgress))
                color: "white"
                font: Theme.textTheme.bodyMedium.font
            }
        }
    }
    ViewerBar {
        width: parent.width
        visible: !viewer.connector.barsHidden
        connector: viewer.connector
        onActionTriggered: (key, button) => {
            if (key === "share")
                viewer.connector.openShareDialog()
            else if (key === "rotate")
                viewer.connector.rotate()
            else if (key === "save")
                viewer.connector.saveToDownloads()
            else if (key === "downloadAgain")
                viewer.connector.downloadAgain()
            else if (key === "more")
                viewer.openMenu(button, 0, button.height)
            viewer.forceActiveFocus()
        }
    }
    Menu {
        id: menu
        objectName: "viewerMenu"
        background: Rectangle {
            implicitWidth: 220
            radius: 8
            color: Theme.dialogBackground
        }
        Repeater {
            model: viewer.connector.fileActions
            delegate: MenuItem {
                id: entry
                required property string modelData
                objectName: "viewerMenu_" + modelData
                leftPadding: 16
                rightPadding: 16
                text: modelData === "showInGallery" ? Texts.showInGallery
                      : modelData === "locateFile" ? Texts.locateFile : Texts.saveAs
                onTriggered: viewer.connector.runFileAction(modelData)
                contentItem: Text {
                    text: entry.text
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: entry.highlighted ? Theme.highlight : "transparent"
                }
            }
        }
        onClosed: viewer.forceActiveFocus()
    }
    Connections {
        target: viewer.connector
        function onSaveAsRequested(path) {
            saveAs.sourcePath = path
            saveAs.name = path.substring(path.lastIndexOf("/") + 1)
            saveAsPopup.open()
        }
    }
    SaveFilesAsState {
        id: saveAs
        directory: viewer.connector.downloadsDirectory
        onSaved: saveAsPopup.close()
    }
    // The copy under a name of the user's, drawn in the theme's dialog colours.
    Popup {
        id: saveAsPopup
        objectName: "saveAsDialog"
        modal: true
        padding: 16
        width: 320
        anchors.centerIn: parent
        onClosed: viewer.forceActiveFocus()
        background: Rectangle {
            radius: 12
            color: Theme.dialogBackground
        }
        contentItem: Column {
            spacing: 12
            Text {
                text: Texts.saveAs
                font: Theme.textTheme.titleMedium.font
                color: Theme.textTheme.bodyLarge.color
            }
            TextField {
                objectName: "saveAsName"
                width: parent.width
                maximumLength: 100
                text: saveAs.name
                color: Theme.textTheme.bodyLarge.color
                selectionColor: Theme.selectionBackground
                font: Theme.textTheme.bodyLarge.font
                onTextEdited: saveAs.name = text
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.fieldBorder
                    }
                }
            }
            ColoredButton {
                objectName: "saveAsButton"
                width: parent.width
                text: Texts.saveButton
                pressHandler: saveAs.isNameValid && !saveAs.processing ? saveAs.save : null
            }
        }
    }
}
