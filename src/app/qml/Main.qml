import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs
import QtQuick.Window

// The main window: renders the root navigator's stack, top page visible, lower pages kept alive.
// Each route's screen and its connector come from the screen factory.
Window {
    id: root
    required property Navigator navigator
    required property ScreenFactory screens
    required property int startThemeIndex
    property bool contextReady: false
    // The route whose screen is on top and loaded: what the window shows.
    property string shownRoute: ""
    // Decides what closing means (stores the layout, may only hide the window); none: closing
    // ends the program.
    property var closer: null
    // The title bar's theme toggle.
    readonly property WindowControls controls: screens ? screens.controls : null

    title: "Vantrelux"
    // The pages draw the program's own title bar; the window manager draws none.
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    width: 550
    height: 570
    minimumWidth: 550
    minimumHeight: 570
    color: Theme.scaffoldBackground

    onClosing: close => {
        if (root.closer && !root.closer.closingForGood) {
            close.accepted = false
            root.closer.requestClose()
        }
    }

    Item {
        id: stack
        anchors.fill: parent

        Repeater {
            model: root.contextReady ? root.navigator : null
            delegate: Loader {
                id: screen
                required property int index
                required property string name
                required property string page
                required property bool isTop
                // Read by the dialog frame of a dialog route.
                required property var routeId
                width: stack.width
                height: stack.height
                // Dialogs and popups are drawn over the pages below them.
                visible: index >= root.navigator.firstShownRow
                // Only the top page takes the keys.
                focus: isTop
                onLoaded: if (isTop) root.shownRoute = name
                onIsTopChanged: if (isTop && status === Loader.Ready) root.shownRoute = name
                Component.onCompleted: {
                    const source = root.screens.source(page)
                    if (source.toString().length === 0) {
                        screen.setSource("PlaceholderPage.qml", { "page": page })
                        return
                    }
                    screen.setSource(source, {
                        "connector": root.screens.create(root.navigator, routeId, screen)
                    })
                }
            }
        }
        OverlayLayer {}
        ToastLayer {}
    }

    // Without the window manager's frame the window is resized from its own edges and corners.
    Item {
        id: edges
        readonly property int grip: 5
        anchors.fill: parent
        visible: root.visibility !== Window.Maximized && root.visibility !== Window.FullScreen
        z: 2000
        Repeater {
            model: [
                { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
                { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
                { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
                { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
                { edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor },
                { edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor },
                { edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor },
                { edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor }
            ]
            delegate: MouseArea {
                required property var modelData
                readonly property bool west: modelData.edges & Qt.LeftEdge
                readonly property bool east: modelData.edges & Qt.RightEdge
                readonly property bool north: modelData.edges & Qt.TopEdge
                readonly property bool south: modelData.edges & Qt.BottomEdge
                readonly property int corner: edges.grip * 3
                objectName: "resizeEdge" + modelData.edges
                x: east ? edges.width - (north || south ? corner : edges.grip) : 0
                y: south ? edges.height - (west || east ? corner : edges.grip) : 0
                width: west || east ? (north || south ? corner : edges.grip) : edges.width
                height: north || south ? (west || east ? corner : edges.grip) : edges.height
                cursorShape: modelData.cursor
                onPressed: root.startSystemResize(modelData.edges)
            }
        }
    }
}
