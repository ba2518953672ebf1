import QtQuick
import Vantrelux.Elements
import QtQuick.Window

// The main window: renders the root navigator's stack, top page visible, lower pages kept alive.
Window {
    id: root
    required property var navigator
    required property var pageSources
    required property int startThemeIndex
    property bool contextReady: false

    title: "Vantrelux"
    visible: false
    width: 550
    height: 570
    minimumWidth: 550
    minimumHeight: 570
    color: Theme.scaffoldBackground

    Item {
        id: stack
        anchors.fill: parent

        Repeater {
            model: root.contextReady ? root.navigator : null
            delegate: Loader {
                required property string page
                required property bool isTop
                width: stack.width
                height: stack.height
                visible: isTop
                source: root.pageSources[page] || "PlaceholderPage.qml"
            }
        }
    }
}
