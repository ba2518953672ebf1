import QtQuick

// The header decoration of the profile screens: black at 80 % at the top to transparent at the
// bottom.
Rectangle {
    objectName: "appbarGradient"
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.8) }
        GradientStop { position: 1; color: "transparent" }
    }
}
