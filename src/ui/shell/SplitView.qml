import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The frame of the signed-in program: the title bar over the chat-list panel, the drag handle
// and the right panel with its own navigator.
Rectangle {
    id: frame
    required property SplitViewConnector connector
    required property WindowControls controls
    // The right panel's pages, drawn by the window's page loader.
    property Component rightPanel: null
    property Component leftPanel: null
    readonly property var window: Window.window

    objectName: "splitView"
    color: Theme.scaffoldBackground
    // Keys typed anywhere in the frame reach it.
    focus: true

    // The window's size and place were restored at start; the frame only raises its minimum.
    Component.onCompleted: {
        if (!window)
            return
        window.minimumWidth = connector.minimumWindowSize.width
        window.minimumHeight = connector.minimumWindowSize.height
        window.width = Math.max(window.width, window.minimumWidth)
        window.height = Math.max(window.height, window.minimumHeight)
    }
    Connections {
        target: frame.connector
        function onViewModelChanged() {
            if (frame.window)
                frame.window.minimumWidth = frame.connector.minimumWindowSize.width
        }
    }
    Connections {
        target: frame.window
        function onActiveChanged() {
            if (frame.window.active)
                frame.connector.windowFocused()
        }
    }

    TitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        controls: frame.controls
    }

    Item {
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            id: left
            objectName: "leftPanel"
            width: frame.connector.panelWidth
            height: parent.height
            sourceComponent: frame.leftPanel
        }
        Rectangle {
            id: handle
            objectName: "splitHandle"
            x: left.width
            width: 5
            height: parent.height
            color: Theme.scaffoldBackground
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeHorCursor
                // The panel follows the pointer's x in the window.
                function windowX(mouse) {
                    return handle.mapToItem(null, mouse.x, mouse.y).x
                }
                onPressed: (mouse) => frame.connector.dragStarted(windowX(mouse))
                onPositionChanged: (mouse) => frame.connector.dragMoved(windowX(mouse))
                onReleased: frame.connector.dragEnded()
            }
        }
        Rectangle {
            objectName: "rightPanel"
            x: handle.x + handle.width
            width: parent.width - x
            height: parent.height
            color: Theme.colorScheme.background
            Loader {
                anchors.fill: parent
                sourceComponent: frame.rightPanel
            }
            // Tab and Shift+Tab go round within the panel instead of leaving it.
            FocusLoop {}
        }
    }
}
