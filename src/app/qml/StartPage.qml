import QtQuick
import Vantrelux.Elements

// First page until the splash screen arrives.
Rectangle {
    color: Theme.scaffoldBackground
    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Vantrelux"
        font.pixelSize: 32
        color: Theme.colorScheme.onSurface
    }
}
