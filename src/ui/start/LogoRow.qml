import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// The logo followed by the wordmark, centred below 12 % of the window height.
Item {
    width: parent ? parent.width : 0
    height: StartFrame.logoRowTop(Window.height) + row.height
    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        y: StartFrame.logoRowTop(Window.height)
        spacing: 12
        Logo {}
        Wordmark { anchors.verticalCenter: parent.verticalCenter }
    }

    component Logo: Rectangle {
        objectName: "logo"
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
    component Wordmark: Text {
        text: "Vantrelux"
        color: Theme.primaryColor
        font.pixelSize: 34
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
}
