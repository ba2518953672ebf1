import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The light/dark toggle and the minimise, maximise or restore, and close buttons.
Row {
    id: buttons
    property WindowControls controls: null
    readonly property var window: Window.window
    readonly property bool isMaximized: window ? window.visibility === Window.Maximized : false

    height: parent ? parent.height : 32
    spacing: 0

    Item {
        width: 16 + 20
        height: buttons.height
        Icon {
            objectName: "themeToggle"
            anchors.verticalCenter: parent.verticalCenter
            name: Theme.dark ? "sun_24" : "moon_24"
            size: 16
            color: Theme.withOpacity("white", 0.8)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (buttons.controls) buttons.controls.toggleTheme()
            }
        }
    }

    Repeater {
        model: [
            { key: "minimize", icon: "window_minimize" },
            { key: "maximize", icon: buttons.isMaximized ? "window_restore" : "window_maximize" },
            { key: "close", icon: "window_close" }
        ]
        delegate: Rectangle {
            id: button
            required property var modelData
            readonly property bool closing: modelData.key === "close"
            objectName: "windowButton_" + modelData.key
            width: 46
            height: buttons.height
            color: area.pressed ? (closing ? "#FFB71C1C" : Theme.withOpacity("white", 0.1))
                   : area.containsMouse ? (closing ? "#FFD32F2F" : Theme.withOpacity("white", 0.2))
                   : "transparent"
            Icon {
                anchors.centerIn: parent
                name: button.modelData.icon
                size: 16
                color: area.pressed || (area.containsMouse && button.closing) ? "white"
                       : area.containsMouse ? "#FF805306" : Theme.withOpacity("white", 0.8)
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    if (!buttons.window)
                        return
                    if (button.modelData.key === "minimize")
                        buttons.window.showMinimized()
                    else if (button.modelData.key === "maximize")
                        buttons.isMaximized ? buttons.window.showNormal()
                                            : buttons.window.showMaximized()
                    else
                        // The window's own close, as the window manager's: the window's
                        // closing rule decides whether the program ends or only hides.
                        buttons.window.close()
                }
            }
        }
    }
}
