import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The program's own title bar: logo and name on the accent (or the gradient), a drag area that
// moves the window and maximises or restores it on a double click, and the window buttons.
Item {
    id: bar
    // The theme toggle; by default the window's own (a window may have none).
    property WindowControls controls: window ? window.controls ?? null : null
    readonly property var window: Window.window

    objectName: "titleBar"
    height: 32

    AccentFill {
        objectName: "titleBarFill"
        anchors.fill: parent
    }
    WindowDragArea {
        id: dragArea
        objectName: "titleBarDrag"
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        onDoubleClicked: {
            if (!bar.window)
                return
            if (bar.window.visibility === Window.Maximized)
                bar.window.showNormal()
            else
                bar.window.showMaximized()
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            VectorArt {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/Vantrelux/Elements/logo.svg"
                width: 20
                height: 20
            }
            Text {
                objectName: "productName"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 5
                rightPadding: 5
                text: "Vantrelux"
                font: Theme.primaryTextTheme.titleSmall.font
                color: "white"
            }
        }
    }
    WindowButtons {
        id: buttons
        anchors.right: parent.right
        controls: bar.controls
    }
}
