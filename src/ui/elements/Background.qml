import QtQuick
import Vantrelux.Elements

// The decorated picture behind the start and telephony screens: the scaffold background covered
// by the theme's background drawing, tinted with the primary colour at 35 % in overlay mode.
Rectangle {
    objectName: "background"
    color: Theme.scaffoldBackground

    ClippedImage {
        objectName: "backgroundPicture"
        anchors.fill: parent
        source: Theme.dark ? "qrc:/Vantrelux/Elements/base_screen_background_dark.svg"
                           : "qrc:/Vantrelux/Elements/base_screen_background.svg"
        fillMode: ClippedImage.Cover
        tint: Theme.withOpacity(Theme.primaryColor, 0.35)
        blendMode: ClippedImage.Overlay
    }
}
