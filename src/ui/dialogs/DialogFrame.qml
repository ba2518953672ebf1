import QtQuick
import Vantrelux.Dialogs
import Vantrelux.Elements

// A dialog route: a shade over the page below and the dialog view centred in its box. A tap on
// the shade (or Escape) closes a dialog that may be dismissed so; the view closes itself with a
// result through its `done` signal.
FocusScope {
    id: frame
    // The route's id; by default that of the loader that shows the route.
    property var routeId: parent ? parent.routeId : undefined // qmllint disable type
    // A screen table may hand every page a connector; a dialog route has none of its own.
    property QtObject connector: null
    readonly property var request: routeId !== undefined && Dialogs.revision >= 0
                                   ? Dialogs.request(routeId) : ({})
    readonly property Item content: view.item as Item
    readonly property size box: Dialogs.boxSize(Qt.size(content ? content.implicitWidth : 0,
                                                        content ? content.implicitHeight : 0),
                                                height, request.heightFactor, request.width)

    objectName: "dialogFrame"
    // The route and source shown: the request is read again whenever any dialog opens or
    // closes, and the view is not loaded anew (losing what was typed into it) for the same ones.
    property string loaded
    function load() {
        const key = String(routeId) + " " + String(request.source)
        if (!request.source || key === loaded)
            return
        loaded = key
        view.setSource(request.source, request.properties || {})
    }
    onRequestChanged: load()
    Component.onCompleted: load()
    focus: true
    Keys.onEscapePressed: Dialogs.dismiss(frame.routeId)

    Rectangle {
        objectName: "dialogBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
            onClicked: Dialogs.dismiss(frame.routeId)
        }
    }
    Item {
        objectName: "dialogBox"
        anchors.centerIn: parent
        width: frame.box.width
        height: frame.box.height
        clip: true
        // Clicks on the dialog stay there, and so do Tab and Shift+Tab.
        MouseArea {
            anchors.fill: parent
        }
        FocusLoop {}
        Loader {
            id: view
            objectName: "dialogView"
            width: parent.width
            height: parent.height
            focus: true
            // A view that closes itself has a `done` signal.
            onLoaded: {
                if (item.done) // qmllint disable type
                    item.done.connect(result => Dialogs.close(frame.routeId, result)) // qmllint disable type
            }
        }
    }
}
