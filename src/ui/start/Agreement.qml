import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// A document (terms of use, licence) in the current language, loaded when the page opens.
Rectangle {
    id: page
    required property var connector

    objectName: "agreementPage"
    color: Theme.scaffoldBackground

    Column {
        anchors.fill: parent
        LogoRow { id: logo }
        Item {
            width: parent.width
            height: page.height - logo.height - close.height - 20
            AdaptiveLoadIndicator {
                anchors.centerIn: parent
                visible: page.connector.loading
                size: 50
            }
            Flickable {
                id: scroll
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                visible: !page.connector.loading
                contentHeight: body.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Text {
                    id: body
                    objectName: "documentText"
                    width: scroll.width
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    text: "<style>h3 { font-size: large; } p, li { font-size: medium; }</style>"
                          + page.connector.text
                    color: Theme.textTheme.titleMedium.color
                    font: Theme.textTheme.titleMedium.font
                }
            }
        }
        Item {
            id: close
            width: parent.width
            height: 64
            StartButton {
                objectName: "closeButton"
                anchors.centerIn: parent
                width: 200
                text: Texts.get("closeButton")
                onClicked: page.connector.close()
            }
        }
    }
}
