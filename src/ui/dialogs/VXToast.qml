import QtQuick
import Vantrelux.Elements

// The look of a toast: white title-medium text on a rounded box of black at 50 %; in a dark
// theme a light frame keeps the box apart from the dark page.
Rectangle {
    id: toast
    property alias message: label.text
    // The widest the text may be before it wraps.
    property real maxTextWidth: 100000

    objectName: "toast"
    radius: 16
    color: Theme.colorScheme.primary
    border.width: Theme.dark ? 1 : 0
    border.color: Theme.toastFrame
    implicitWidth: label.width + 32
    implicitHeight: label.implicitHeight + 16

    BodyText {
        id: label
        objectName: "toastText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, toast.maxTextWidth)
        style: Theme.textTheme.titleMedium
        color: Theme.lightPrimaryColor
    }
}
