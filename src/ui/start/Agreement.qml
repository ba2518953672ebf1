import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Shell
import Vantrelux.Start

// A document (terms of use, licence) in the current language, loaded when the page opens. The
// text scrolls in its own area, clear of the logo above and the close button below, with a
// scroll bar; the arrow and page keys scroll it, Enter and Escape close the page.
Rectangle {
    id: page
    required property DocumentConnector connector

    objectName: "agreementPage"
    color: Theme.scaffoldBackground
    focus: true

    Keys.onReturnPressed: page.connector.close()
    Keys.onEnterPressed: page.connector.close()
    Keys.onEscapePressed: page.connector.close()
    Keys.onUpPressed: scroll.scrollBy(-40)
    Keys.onDownPressed: scroll.scrollBy(40)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_PageUp)
            scroll.scrollBy(-scroll.height * 0.9)
        else if (event.key === Qt.Key_PageDown)
            scroll.scrollBy(scroll.height * 0.9)
        else
            return
        event.accepted = true
    }

    TitleBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
    }
    LogoRow {
        id: logo
        anchors.top: bar.bottom
    }
    Item {
        id: area
        objectName: "documentArea"
        anchors.top: logo.bottom
        anchors.topMargin: 16
        anchors.bottom: close.top
        anchors.bottomMargin: 8
        width: parent.width
        AdaptiveLoadIndicator {
            anchors.centerIn: parent
            visible: page.connector.loading
            size: 50
        }
        Flickable {
            id: scroll
            anchors.fill: parent
            anchors.leftMargin: 20
            // The scroll bar's own lane, right of the text.
            anchors.rightMargin: 20 + bar.height / 2
            visible: !page.connector.loading
            contentHeight: body.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            function scrollBy(delta) {
                contentY = Math.max(0, Math.min(contentHeight - height, contentY + delta))
            }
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
        ScrollBarTrack {
            flickable: scroll
            anchors.top: scroll.top
            anchors.bottom: scroll.bottom
            anchors.left: scroll.right
            anchors.leftMargin: 4
        }
    }
    Item {
        id: close
        anchors.bottom: parent.bottom
        width: parent.width
        height: 64
        StartButton {
            objectName: "closeButton"
            anchors.centerIn: parent
            width: 200
            text: Texts.closeButton
            onClicked: page.connector.close()
        }
    }
}
