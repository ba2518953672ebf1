import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The channel terms, shown before a channel is created: continue only once they are accepted.
Rectangle {
    id: page
    // The channel terms.
    required property DocumentConnector connector
    property bool agreed: false
    signal accepted

    objectName: "disclaimer"
    color: Theme.scaffoldBackground

    AppBar {
        id: bar
        title: Texts.userAgreement
        onBack: page.connector.close()
    }
    Column {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        spacing: 10
        BodyText {
            style: Theme.textTheme.titleMedium
            text: Texts.disclaimerAttentionText
            color: Theme.primaryColor
        }
        Item {
            width: parent.width
            height: parent.height - y - box.height - next.height - 20
            // The text missing or empty: the indicator keeps turning.
            AdaptiveLoadIndicator {
                objectName: "loadIndicator"
                anchors.centerIn: parent
                visible: page.connector.text.length === 0
                size: 50
            }
            Flickable {
                anchors.fill: parent
                visible: page.connector.text.length > 0
                contentHeight: body.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Text {
                    id: body
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    text: page.connector.text
                    color: Theme.textTheme.titleMedium.color
                    font: Theme.textTheme.titleMedium.font
                }
            }
        }
        AgreeBox {
            id: box
            objectName: "agreeBox"
            checked: page.agreed
            text: Texts.iAcceptLabel
            onToggled: page.agreed = !page.agreed
        }
        StartButton {
            id: next
            objectName: "continueButton"
            text: Texts.continueButton
            enabled: page.agreed
            onClicked: page.accepted()
        }
    }
}
