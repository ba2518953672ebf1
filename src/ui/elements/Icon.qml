import QtQuick
import Vantrelux.Elements

// One icon of the icon table ("check_20", "cross_24", ...), drawn from the icon font at the size
// its name gives and tinted in the theme's icon colour unless `color` is set.
Text {
    id: icon
    property string name
    property real size: Icons.size(name)

    objectName: "icon_" + name
    width: size
    height: size
    text: Icons.glyph(name)
    color: Theme.icon
    font.family: Icons.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
