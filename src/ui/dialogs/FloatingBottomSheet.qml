import QtQuick
import QtQuick.Controls
import Vantrelux.Elements
import Vantrelux.Dialogs

// A modal sheet of nearly the window's height for any content; a tap on it outside the
// content's own controls closes it 150 ms later.
Popup {
    id: sheet
    default property alias content: holder.data
    // The window's top padding (the title bar, where there is one).
    property real topPadding: 0
    readonly property FloatingBottomMenuModel closer: FloatingBottomMenuModel {
        onCloseRequested: sheet.close()
    }

    objectName: "floatingBottomSheet"
    parent: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    width: parent ? parent.width : 300
    height: closer.sheetHeight(parent ? parent.height : 0, topPadding)
    y: parent ? parent.height - height : 0
    onAboutToShow: closer.reopened()
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    Behavior on height { NumberAnimation { duration: 200 } }
    background: Rectangle {
        color: Theme.scaffoldBackground
        radius: 10
    }
    contentItem: Item { // qmllint disable deferred-property-id
        TapHandler { onTapped: sheet.closer.tap(-1) }
        Item {
            id: holder
            objectName: "floatingSheetContent"
            anchors.fill: parent
        }
    }
}
