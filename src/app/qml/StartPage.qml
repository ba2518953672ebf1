import QtQuick

// First page until the splash screen arrives.
Rectangle {
    color: palette.window
    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Vantrelux"
        font.pixelSize: 32
        color: palette.windowText
    }
}
