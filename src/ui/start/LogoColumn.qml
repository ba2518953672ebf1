import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// The logo above the wordmark: 30 % of the window height down on the splash at start, else 15 %.
Column {
    property bool atStart: true

    width: parent ? parent.width : 0
    Item {
        width: 1
        height: Window.height * (parent.atStart ? 0.3 : 0.15)
    }
    Rectangle {
        objectName: "logo"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 85
        height: 85
        radius: 24
        color: Theme.primaryColor
        VectorArt {
            anchors.centerIn: parent
            width: 56
            height: 56
            source: "qrc:/Vantrelux/Elements/logo.svg"
        }
    }
    Item {
        width: parent.width
        height: wordmark.height + Window.height * 0.1
        Text {
            id: wordmark
            objectName: "productName"
            anchors.centerIn: parent
            text: "Vantrelux"
            color: Theme.primaryColor
            font.pixelSize: 34
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }
}
