import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// The frame of the program's modal dialogs: on the theme's dialog look, 25 of space left and
// right and 10 above and below, one column that scrolls when it is taller than the box: first
// the content, then the buttons, one under the other. Each content element is followed by 10 of
// space. The dialog closes through `done(result)`; `cancel(extra)` closes it and then runs
// `extra`.
Rectangle {
    id: dialog
    default property alias content: contentColumn.data
    property alias buttons: buttonColumn.data
    // The dialog's state: its `processing` flag turns its controls off.
    property DialogState dialogState: null
    readonly property bool processing: dialogState ? dialogState.processing : false
    signal done(var result)

    function cancel(extra) {
        dialog.done(null)
        if (extra)
            extra()
    }

    objectName: "vxDialog"
    color: Theme.dialogBackground
    radius: Theme.dialogRadius
    implicitWidth: 460
    implicitHeight: layout.implicitHeight + 20

    Connections {
        target: dialog.dialogState
        function onCloseRequested() {
            dialog.done(true)
        }
    }
    Flickable {
        id: scroller
        objectName: "dialogScroller"
        anchors.fill: parent
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        contentWidth: width
        contentHeight: layout.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: layout
            width: scroller.width
            Column {
                id: contentColumn
                objectName: "dialogContent"
                width: parent.width
                spacing: 10
                bottomPadding: 10
            }
            Column {
                id: buttonColumn
                objectName: "dialogButtons"
                width: parent.width
            }
        }
    }
}
