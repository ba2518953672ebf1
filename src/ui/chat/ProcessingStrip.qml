import QtQuick
import Vantrelux.Elements

// While attached files are prepared: "Compression 33%" over a bar that grows with the progress.
Item {
    id: strip
    property int progress: 0

    objectName: "processingStrip"
    height: 50
    Rectangle {
        anchors.bottom: parent.bottom
        height: 2
        width: strip.width * strip.progress / 100
        color: Theme.primaryColor
        Behavior on width { NumberAnimation { duration: 150 } }
    }
    Text {
        objectName: "processingText"
        anchors.centerIn: parent
        text: Texts.compression + " " + Texts.percents(String(strip.progress))
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
        textFormat: Text.PlainText
    }
}
