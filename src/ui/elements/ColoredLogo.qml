import QtQuick
import Vantrelux.Elements

// An icon on the theme's colour (its gradient in a gradient theme) in the avatar's shape, for the
// entries without a picture. No icon: the product's logo.
RoundedBox {
    id: logo
    property real size: 40
    // An icon of the icon table; empty: the logo.
    property string icon

    objectName: "coloredLogo"
    width: size
    height: size
    radius: size / 2
    bottomLeftRadius: 0
    color: Theme.primaryColor
    gradient: Theme.gradient
    gradientStart: Theme.gradientStart
    gradientEnd: Theme.gradientEnd

    VectorArt {
        anchors.centerIn: parent
        visible: logo.icon.length === 0
        width: logo.size * 0.6
        height: logo.size * 0.6
        source: "qrc:/Vantrelux/Elements/logo.svg"
    }
    Icon {
        anchors.centerIn: parent
        visible: logo.icon.length > 0
        name: logo.icon
        size: logo.size / 2
        color: Theme.lightPrimaryColor
    }
}
