import QtQuick
import Vantrelux.Elements

// A fixed duration (`value`, milliseconds) as 'H:MM:SS' or 'MM:SS', by default in the theme's
// headline-small style in the icon colour.
Text {
    property real value: 0
    property bool showHours: false

    objectName: "visualTimer"
    text: VisualTimers.text(value, showHours)
    font: Theme.textTheme.headlineSmall.font
    color: Theme.icon
    textFormat: Text.PlainText
}
